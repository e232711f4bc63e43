// The window as the form description gives it: every control's kind,
// holder, place, size, caption and tab stop, the window's outer rectangle
// and its font.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRawFont>
#include <QTest>

#include "Unit1.h"
#include "form_font.h"

class FormLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void window();
  void controls_data();
  void controls();
  void fontCoversCaptions();

 private:
  TForm1* form_ = nullptr;
  QStringList tabSequence_;  // the controls that take focus, in the order Tab visits them
};

void FormLayoutTest::initTestCase() {
  form_ = new TForm1(nullptr);
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_));
  form_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(form_));

  form_->Edit1->setFocus();
  QTRY_COMPARE(QApplication::focusWidget(), form_->Edit1);
  for (int i = 0; i < 12; ++i) {
    tabSequence_ << QApplication::focusWidget()->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
}

void FormLayoutTest::cleanupTestCase() { delete form_; }

void FormLayoutTest::window() {
  QCOMPARE(form_->windowTitle(), QStringLiteral("Form1"));
  // The outer rectangle, frame included (the offscreen platform draws a
  // 2-pixel frame, so the client area is 404 x 217).
  QCOMPARE(form_->frameGeometry(), QRect(225, 139, 408, 221));
  QVERIFY(form_->frameGeometry() != form_->geometry());
  QCOMPARE(form_->font().family(), FormFontFace());
  QCOMPARE(form_->font().pixelSize(), 12);
  QCOMPARE(QFontInfo(form_->font()).family(), QStringLiteral("IPAPGothic"));
  QVERIFY(!form_->ExtPower->isChecked());
}

void FormLayoutTest::controls_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("holder");
  QTest::addColumn<QRect>("place");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<int>("tabStop");  // position in the Tab sequence; -1: takes no focus

  const auto row = [](const char* name, const char* kind, const char* holder, QRect place,
                      const char* caption, int tabStop) {
    QTest::newRow(name) << QString::fromLatin1(kind) << QString::fromLatin1(holder) << place
                        << QString::fromUtf8(caption) << tabStop;
  };
  row("Label1", "QLabel", "Form1", {16, 24, 54, 12}, "Read Data", -1);
  row("Label2", "QLabel", "Form1", {16, 56, 54, 12}, "Write Data", -1);
  row("Edit1", "QLineEdit", "Form1", {108, 20, 121, 20}, "Edit1", 0);
  row("Edit2", "QLineEdit", "Form1", {108, 48, 121, 20}, "Edit2", 1);
  row("GroupBox1", "QGroupBox", "Form1", {8, 88, 185, 81}, "I2C", -1);
  row("Button1", "QPushButton", "GroupBox1", {16, 16, 75, 25}, "PowerOn", 2);
  row("Button2", "QPushButton", "GroupBox1", {96, 16, 75, 25}, "PowerOff", 3);
  row("Button3", "QPushButton", "GroupBox1", {16, 48, 75, 25}, "Read", 4);
  row("Button4", "QPushButton", "GroupBox1", {96, 48, 75, 25}, "Write", 5);
  row("GroupBox2", "QGroupBox", "Form1", {200, 88, 185, 81}, "MciroWire", -1);
  row("Button5", "QPushButton", "GroupBox2", {16, 16, 75, 25}, "PowerOn", 6);
  row("Button6", "QPushButton", "GroupBox2", {96, 16, 75, 25}, "PowerOff", 7);
  row("Button7", "QPushButton", "GroupBox2", {16, 48, 75, 25}, "Read", 8);
  row("Button8", "QPushButton", "GroupBox2", {96, 48, 75, 25}, "Write", 9);
  row("ExtPower", "QCheckBox", "Form1", {276, 64, 109, 17}, "外部電源を使用", 10);
}

void FormLayoutTest::controls() {
  QFETCH(QString, kind);
  QFETCH(QString, holder);
  QFETCH(QRect, place);
  QFETCH(QString, caption);
  QFETCH(int, tabStop);
  const QString name = QString::fromLatin1(QTest::currentDataTag());

  const auto* control = form_->findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
  QCOMPARE(control->parentWidget()->objectName(), holder);
  QVERIFY(control->isVisible());

  if (const auto* label = qobject_cast<const QLabel*>(control)) {
    // A label sizes itself to its caption from its top-left corner.
    QCOMPARE(label->text(), caption);
    QCOMPARE(label->pos(), place.topLeft());
    const QSize text = label->fontMetrics().size(0, caption);
    QVERIFY2(label->width() >= text.width() && label->height() >= text.height(),
             qPrintable(QStringLiteral("%1 is clipped").arg(caption)));
  } else {
    QCOMPARE(control->geometry(), place);
  }
  if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
    QCOMPARE(edit->text(), caption);
    QVERIFY(!edit->isReadOnly());
  }
  if (const auto* box = qobject_cast<const QGroupBox*>(control)) QCOMPARE(box->title(), caption);
  if (const auto* button = qobject_cast<const QAbstractButton*>(control))
    QCOMPARE(button->text(), caption);

  QCOMPARE(tabSequence_.indexOf(name), tabStop);
}

// Every caption's characters are in the font the form resolves to, so none
// shows as an empty box.
void FormLayoutTest::fontCoversCaptions() {
  const QRawFont font = QRawFont::fromFont(form_->font());
  QVERIFY(font.isValid());
  for (const QWidget* control : form_->findChildren<QWidget*>()) {
    QString caption;
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
      caption = button->text();
    if (const auto* label = qobject_cast<const QLabel*>(control)) caption = label->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(control)) caption = box->title();
    for (const QChar character : caption)
      QVERIFY2(font.supportsCharacter(character),
               qPrintable(QStringLiteral("%1 in %2").arg(character).arg(caption)));
  }
}

QTEST_MAIN(FormLayoutTest)
#include "form_layout_test.moc"
