// The form description: every control of the window with its place, size,
// caption and tab order, in pixels at 96 dots per inch (Qt scales them on a
// denser screen). Positions are relative to the control that holds them:
// the buttons lie inside their group box.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "Unit1.h"
#include "form_font.h"
#include "handlers.h"
#include "local_text.h"
#include "outer_geometry.h"

namespace {

// The whole window, frame included: top-left on the screen, outer size.
constexpr QRect kWindow(225, 139, 408, 221);

template <typename Control>
Control* Make(QWidget* parent, const char* name, const QRect& place, const QString& text) {
  auto* control = new Control(text, parent);
  control->setObjectName(QLatin1String(name));
  control->setGeometry(place);
  return control;
}

// A label takes the size of its caption at its top-left corner, as an
// auto-sized label does: the description's 54 x 12 is the caption measured
// in the original face, whose Latin letters are a few pixels narrower than
// the substitute's, so a fixed box would clip "Write Data".
QLabel* MakeLabel(QWidget* parent, const char* name, const QPoint& topLeft, const QString& text) {
  auto* label = Make<QLabel>(parent, name, QRect(topLeft, QSize()), text);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->resize(label->sizeHint());
  return label;
}

}  // namespace

void TForm1::LoadForm() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Form1"));
  setFont(FormFont());
  PlaceOuter(this, kWindow);

  Label1 = MakeLabel(this, "Label1", {16, 24}, QStringLiteral("Read Data"));
  Label2 = MakeLabel(this, "Label2", {16, 56}, QStringLiteral("Write Data"));
  Edit1 = Make<QLineEdit>(this, "Edit1", {108, 20, 121, 20}, QStringLiteral("Edit1"));
  Edit2 = Make<QLineEdit>(this, "Edit2", {108, 48, 121, 20}, QStringLiteral("Edit2"));
  Edit2->setValidator(new LocalByteLimit(bustest::kMaxTextBytes, Edit2));

  GroupBox1 = Make<QGroupBox>(this, "GroupBox1", {8, 88, 185, 81}, QStringLiteral("I2C"));
  Button1 = Make<QPushButton>(GroupBox1, "Button1", {16, 16, 75, 25}, QStringLiteral("PowerOn"));
  Button2 = Make<QPushButton>(GroupBox1, "Button2", {96, 16, 75, 25}, QStringLiteral("PowerOff"));
  Button3 = Make<QPushButton>(GroupBox1, "Button3", {16, 48, 75, 25}, QStringLiteral("Read"));
  Button4 = Make<QPushButton>(GroupBox1, "Button4", {96, 48, 75, 25}, QStringLiteral("Write"));

  GroupBox2 = Make<QGroupBox>(this, "GroupBox2", {200, 88, 185, 81}, QStringLiteral("MciroWire"));
  Button5 = Make<QPushButton>(GroupBox2, "Button5", {16, 16, 75, 25}, QStringLiteral("PowerOn"));
  Button6 = Make<QPushButton>(GroupBox2, "Button6", {96, 16, 75, 25}, QStringLiteral("PowerOff"));
  Button7 = Make<QPushButton>(GroupBox2, "Button7", {16, 48, 75, 25}, QStringLiteral("Read"));
  Button8 = Make<QPushButton>(GroupBox2, "Button8", {96, 48, 75, 25}, QStringLiteral("Write"));

  ExtPower =
      Make<QCheckBox>(this, "ExtPower", {276, 64, 109, 17}, QStringLiteral("外部電源を使用"));
  ExtPower->setChecked(false);

  // Tab order: Edit1, Edit2, the I2C group's buttons, the Microwire group's,
  // ExtPower. The labels and the group boxes take no focus of their own.
  QWidget* const tabOrder[] = {Edit1,   Edit2,   Button1, Button2, Button3, Button4,
                               Button5, Button6, Button7, Button8, ExtPower};
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

  const std::pair<QPushButton*, void (TForm1::*)(QObject*)> clicks[] = {
      {Button1, &TForm1::Button1Click}, {Button2, &TForm1::Button2Click},
      {Button3, &TForm1::Button3Click}, {Button4, &TForm1::Button4Click},
      {Button5, &TForm1::Button5Click}, {Button6, &TForm1::Button6Click},
      {Button7, &TForm1::Button7Click}, {Button8, &TForm1::Button8Click},
  };
  for (const auto& click : clicks) {
    QPushButton* const button = click.first;
    const auto handler = click.second;
    connect(button, &QPushButton::clicked, this,
            [this, button, handler] { (this->*handler)(button); });
  }
}
