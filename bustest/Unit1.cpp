// The form's click handlers: each hands the check box's state or Edit2's
// bytes to the panel's handlers (handlers.h) and shows what a read gives
// back in Edit1.
#include "Unit1.h"

#include <QCheckBox>
#include <QLineEdit>
#include <string>

#include "handlers.h"
#include "local_text.h"

TForm1* Form1 = nullptr;

namespace {

// Edit2's text as bytes of the local encoding.
std::string TextToWrite(const QLineEdit& edit) { return LocalBytes(edit.text()).toStdString(); }

// Shows the bytes a read gave back in edit, from its start, as an edit box
// does when its text is set.
void ShowRead(QLineEdit& edit, const std::string& bytes) {
  edit.setText(QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size())));
  edit.setCursorPosition(0);
}

}  // namespace

TForm1::TForm1(QWidget* Owner) : QWidget(Owner, Qt::Window) { LoadForm(); }

void TForm1::Button1Click(QObject*) { bustest::I2cPowerOnClick(ExtPower->isChecked()); }

void TForm1::Button2Click(QObject*) { bustest::I2cPowerOffClick(); }

void TForm1::Button3Click(QObject*) { ShowRead(*Edit1, bustest::I2cReadClick()); }

void TForm1::Button4Click(QObject*) { bustest::I2cWriteClick(TextToWrite(*Edit2)); }

void TForm1::Button5Click(QObject*) { bustest::MwPowerOnClick(ExtPower->isChecked()); }

void TForm1::Button6Click(QObject*) { bustest::MwPowerOffClick(); }

void TForm1::Button7Click(QObject*) { ShowRead(*Edit1, bustest::MwReadClick()); }

void TForm1::Button8Click(QObject*) { bustest::MwWriteClick(TextToWrite(*Edit2)); }
