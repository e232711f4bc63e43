// Each button's calls into liboruapi, with the simulated programmer on COM1:
// what the panel passes, what the part holds afterwards (its image file) and
// what Edit1 shows.
#include <oruapi.h>

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Unit1.h"
#include "call_log.h"

namespace {

enum class Bus { kI2c, kMicrowire };

// The buttons of one bus's group.
struct Group {
  QPushButton* powerOn;
  QPushButton* powerOff;
  QPushButton* read;
  QPushButton* write;
};

Group GroupOf(const TForm1& form, Bus bus) {
  if (bus == Bus::kI2c) return {form.Button1, form.Button2, form.Button3, form.Button4};
  return {form.Button5, form.Button6, form.Button7, form.Button8};
}

// One write call per byte (I2C), as the panel makes them.
QStringList OneByteWrites(const QByteArray& bytes) {
  QStringList calls;
  for (qsizetype i = 0; i < bytes.size(); ++i)
    calls << QStringLiteral("I2cWrite(160,%1,[%2],1)").arg(i).arg(bytes.mid(i, 1).toHex());
  return calls;
}

// One write call per pair of bytes (Microwire); bytes of even length.
QStringList PairWrites(const QByteArray& bytes) {
  QStringList calls;
  for (qsizetype i = 0; i < bytes.size(); i += 2)
    calls << QStringLiteral("MwWrite(%1,[%2],2)").arg(i).arg(bytes.mid(i, 2).toHex(' '));
  return calls;
}

void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

}  // namespace

Q_DECLARE_METATYPE(Bus)

class HandlersTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void powerButtons_data();
  void powerButtons();
  void writeThenRead_data();
  void writeThenRead();
  void readShows_data();
  void readShows();
  void emptyTextMakesNoCall_data();
  void emptyTextMakesNoCall();
  void edit2HoldsAtMost127Bytes_data();
  void edit2HoldsAtMost127Bytes();
  void clickDuringPowerOnGoesToLibrary_data();
  void clickDuringPowerOnGoesToLibrary();

 private:
  // Puts a fresh part of the bus on COM1 whose image file starts with stored
  // and is filled up with filler.
  void AttachPart(Bus bus, const QByteArray& stored = {}, char filler = '\0');
  QByteArray Image() const;
  void PowerOn(Bus bus);
  void PowerOff(Bus bus);
  void Type(QLineEdit* edit, const QString& text);

  TForm1* form_ = nullptr;
  QTemporaryDir dir_;      // holds the images of the parts
  QString image_;          // the image file of the part on COM1
  int parts_ = 0;          // parts made so far: each gets its own image and programmer
  bool linkOpen_ = false;  // a test powered on and has not powered off
};

void HandlersTest::initTestCase() {
  // No port of this machine is ever opened: every COM port points nowhere
  // until a test puts a simulated part on COM1.
  for (int n = 1; n <= 64; ++n) {
    const QByteArray name = "ORUAPI_COM" + QByteArray::number(n);
    qputenv(name, "/nonexistent/oruapi-test-" + name);
  }
  QVERIFY(dir_.isValid());
}

void HandlersTest::init() {
  form_ = new TForm1(nullptr);
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_));
  TakeCalls();
}

void HandlersTest::cleanup() {
  if (linkOpen_) I2cPowerOff();
  linkOpen_ = false;
  qputenv("ORUAPI_COM1", "/nonexistent/oruapi-test-ORUAPI_COM1");
  delete form_;
  form_ = nullptr;
}

void HandlersTest::AttachPart(Bus bus, const QByteArray& stored, char filler) {
  const bool i2c = bus == Bus::kI2c;
  image_ = dir_.filePath(QStringLiteral("part%1.bin").arg(++parts_));
  QByteArray image = stored;
  image.append((i2c ? 256 : 128) - stored.size(), filler);  // a 24c02, a 93c46
  QFile file(image_);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(image), image.size());
  file.close();
  const QString config =
      (i2c ? QStringLiteral("sim:24c02,image=") : QStringLiteral("sim:93c46,image=")) + image_;
  qputenv("ORUAPI_COM1", config.toLocal8Bit());
}

QByteArray HandlersTest::Image() const {
  QFile file(image_);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void HandlersTest::PowerOn(Bus bus) {
  Click(GroupOf(*form_, bus).powerOn);
  const QList<LibraryCall> calls = TakeCalls();
  QCOMPARE(calls.size(), 2);
  QCOMPARE(calls[1].result, 1);
  linkOpen_ = true;
}

void HandlersTest::PowerOff(Bus bus) {
  Click(GroupOf(*form_, bus).powerOff);
  TakeCalls();
  linkOpen_ = false;
}

void HandlersTest::Type(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  // Key by key, each carrying its character (QTest::keyClicks takes Latin-1
  // only): every one passes the box's validator as typed text does.
  for (const QChar character : text)
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

void HandlersTest::powerButtons_data() {
  QTest::addColumn<Bus>("bus");
  QTest::addColumn<bool>("extPower");
  QTest::addColumn<QStringList>("powerOn");
  QTest::addColumn<QStringList>("powerOff");

  QTest::newRow("I2C") << Bus::kI2c << false << QStringList{"I2cSetup(0,0,0,0)", "I2cPowerOn(1)"}
                       << QStringList{"I2cPowerOff()"};
  QTest::newRow("I2C, external power")
      << Bus::kI2c << true << QStringList{"I2cSetup(0,1,0,0)", "I2cPowerOn(1)"}
      << QStringList{"I2cPowerOff()"};
  QTest::newRow("Microwire") << Bus::kMicrowire << false
                             << QStringList{"MwSetup(6,0,0,0)", "MwPowerOn(1)"}
                             << QStringList{"MwPowerOff()"};
  QTest::newRow("Microwire, external power")
      << Bus::kMicrowire << true << QStringList{"MwSetup(6,0,0,1)", "MwPowerOn(1)"}
      << QStringList{"MwPowerOff()"};
}

// ExtPower is read at the power-on click only: turning it over afterwards
// changes no call.
void HandlersTest::powerButtons() {
  QFETCH(Bus, bus);
  QFETCH(bool, extPower);
  QFETCH(QStringList, powerOn);
  QFETCH(QStringList, powerOff);
  AttachPart(bus);
  const Group group = GroupOf(*form_, bus);

  if (extPower) Click(form_->ExtPower);
  QCOMPARE(form_->ExtPower->isChecked(), extPower);
  Click(group.powerOn);
  const QList<LibraryCall> calls = TakeCalls();
  QStringList texts;
  for (const LibraryCall& call : calls) texts << call.text;
  QCOMPARE(texts, powerOn);
  QCOMPARE(calls.last().result, 1);
  linkOpen_ = true;

  Click(form_->ExtPower);
  Click(group.powerOff);
  linkOpen_ = false;
  QCOMPARE(TakeCallTexts(), powerOff);
}

void HandlersTest::writeThenRead_data() {
  QTest::addColumn<Bus>("bus");
  QTest::addColumn<QString>("typed");  // null: Edit2 keeps its start-up text
  QTest::addColumn<QStringList>("writes");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<QByteArray>("stored");  // the start of the part afterwards

  const QByteArray nihon = QStringLiteral("日本").toUtf8();  // e6 97 a5 e6 9c ac
  QTest::newRow("I2C, start-up text")
      << Bus::kI2c << QString()
      << QStringList{"I2cWrite(160,0,[45],1)", "I2cWrite(160,1,[64],1)", "I2cWrite(160,2,[69],1)",
                     "I2cWrite(160,3,[74],1)", "I2cWrite(160,4,[32],1)"}
      << QStringLiteral("Edit2") << QByteArray("Edit2\0\0\0", 8);
  QTest::newRow("I2C, double-byte text")
      << Bus::kI2c << QStringLiteral("日本")
      << QStringList{"I2cWrite(160,0,[e6],1)", "I2cWrite(160,1,[97],1)", "I2cWrite(160,2,[a5],1)",
                     "I2cWrite(160,3,[e6],1)", "I2cWrite(160,4,[9c],1)", "I2cWrite(160,5,[ac],1)"}
      << QStringLiteral("日本") << nihon + QByteArray(2, '\0');
  QTest::newRow("I2C, longer than the read")
      << Bus::kI2c << QStringLiteral("ABCDEFGHIJ") << OneByteWrites("ABCDEFGHIJ")
      << QStringLiteral("ABCDEFGH") << QByteArray("ABCDEFGHIJ");
  QTest::newRow("Microwire, start-up text")
      << Bus::kMicrowire << QString()
      << QStringList{"MwWrite(0,[45 64],2)", "MwWrite(2,[69 74],2)", "MwWrite(4,[32 00],2)"}
      << QStringLiteral("Edit2") << QByteArray("Edit2\0", 6);
  QTest::newRow("Microwire, double-byte text")
      << Bus::kMicrowire << QStringLiteral("日本")
      << QStringList{"MwWrite(0,[e6 97],2)", "MwWrite(2,[a5 e6],2)", "MwWrite(4,[9c ac],2)"}
      << QStringLiteral("日本") << nihon;
  QTest::newRow("Microwire, longer than the read")
      << Bus::kMicrowire << QStringLiteral("0123456789abcdefXY") << PairWrites("0123456789abcdefXY")
      << QStringLiteral("0123456789abcdef") << QByteArray("0123456789abcdefXY");
}

void HandlersTest::writeThenRead() {
  QFETCH(Bus, bus);
  QFETCH(QString, typed);
  QFETCH(QStringList, writes);
  QFETCH(QString, shown);
  QFETCH(QByteArray, stored);
  AttachPart(bus);  // a part that holds zeros
  const Group group = GroupOf(*form_, bus);

  PowerOn(bus);
  if (!typed.isNull()) Type(form_->Edit2, typed);
  Click(group.write);
  QCOMPARE(TakeCallTexts(), writes);

  Click(group.read);
  QCOMPARE(TakeCallTexts(),
           QStringList{bus == Bus::kI2c ? "I2cRead(160,0,*,8)" : "MwRead(0,*,16)"});
  QCOMPARE(form_->Edit1->text(), shown);

  PowerOff(bus);
  QCOMPARE(Image().left(stored.size()), stored);
}

void HandlersTest::readShows_data() {
  QTest::addColumn<Bus>("bus");
  QTest::addColumn<bool>("link");
  QTest::addColumn<QByteArray>("stored");  // the start of the part; erased (0xFF) after it
  QTest::addColumn<QString>("shown");

  QTest::newRow("I2C, a zero among the 8")
      << Bus::kI2c << true << QByteArray("AB\0CDEFGH", 9) << QStringLiteral("AB");
  QTest::newRow("I2C, a zero first")
      << Bus::kI2c << true << QByteArray("\0BCDEFGH", 8) << QString();
  QTest::newRow("I2C, no link") << Bus::kI2c << false << QByteArray("ABCDEFGH") << QString();
  QTest::newRow("Microwire, a zero among the 16")
      << Bus::kMicrowire << true << QByteArray("0123456789\0bcdefXY", 18)
      << QStringLiteral("0123456789");
  QTest::newRow("Microwire, all 16 wider than the box")
      << Bus::kMicrowire << true << QByteArray("WWWWWWWWWWWWWWWWXY")
      << QStringLiteral("WWWWWWWWWWWWWWWW");
  QTest::newRow("Microwire, a zero first") << Bus::kMicrowire << true
                                           << QByteArray(
                                                  "\0"
                                                  "123456789abcdef",
                                                  16)
                                           << QString();
  QTest::newRow("Microwire, no link")
      << Bus::kMicrowire << false << QByteArray("0123456789abcdef") << QString();
}

// Edit1 shows the bytes the read returned up to the first zero byte, from
// its start (the cursor at 0, so the first character is in view); a read
// refused for want of a link leaves it empty.
void HandlersTest::readShows() {
  QFETCH(Bus, bus);
  QFETCH(bool, link);
  QFETCH(QByteArray, stored);
  QFETCH(QString, shown);
  AttachPart(bus, stored, '\xFF');
  const Group group = GroupOf(*form_, bus);

  if (link) PowerOn(bus);
  Click(group.read);
  const QList<LibraryCall> calls = TakeCalls();
  QCOMPARE(calls.size(), 1);
  QCOMPARE(calls[0].text,
           QString::fromLatin1(bus == Bus::kI2c ? "I2cRead(160,0,*,8)" : "MwRead(0,*,16)"));
  QCOMPARE(calls[0].result, link ? (bus == Bus::kI2c ? 8 : 16) : 0);
  QCOMPARE(form_->Edit1->text(), shown);
  QCOMPARE(form_->Edit1->cursorPosition(), 0);
  // Where the cursor is drawn: at the left edge when the text starts there.
  const QRect cursor = form_->Edit1->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  QVERIFY2(cursor.left() < form_->Edit1->width() / 4, "the box is scrolled to the end");
  if (link) PowerOff(bus);
}

void HandlersTest::emptyTextMakesNoCall_data() {
  QTest::addColumn<Bus>("bus");
  QTest::newRow("I2C") << Bus::kI2c;
  QTest::newRow("Microwire") << Bus::kMicrowire;
}

void HandlersTest::emptyTextMakesNoCall() {
  QFETCH(Bus, bus);
  AttachPart(bus);
  PowerOn(bus);
  Type(form_->Edit2, QString());
  QCOMPARE(form_->Edit2->text(), QString());
  Click(GroupOf(*form_, bus).write);
  QCOMPARE(TakeCallTexts(), QStringList());
  PowerOff(bus);
}

void HandlersTest::edit2HoldsAtMost127Bytes_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("kept");

  const QString a127(127, u'a');
  const QString kana42 = QString(42, u'あ');  // 3 bytes each: 126
  QTest::newRow("127 bytes") << a127 << a127;
  QTest::newRow("the 128th byte") << a127 + u'b' << a127;
  QTest::newRow("a character past the 127th byte") << kana42 + u'い' << kana42;
  QTest::newRow("a byte that still fits after it") << kana42 + u'い' + u'c' << kana42 + u'c';
}

void HandlersTest::edit2HoldsAtMost127Bytes() {
  QFETCH(QString, typed);
  QFETCH(QString, kept);
  Type(form_->Edit2, typed);
  QCOMPARE(form_->Edit2->text(), kept);
}

void HandlersTest::clickDuringPowerOnGoesToLibrary_data() {
  QTest::addColumn<Bus>("bus");
  QTest::addColumn<QStringList>("calls");
  QTest::addColumn<int>("readBytes");

  QTest::newRow("I2C") << Bus::kI2c
                       << QStringList{"I2cSetup(0,0,0,0)", "I2cPowerOn(1)", "I2cRead(160,0,*,8)"}
                       << 8;
  QTest::newRow("Microwire") << Bus::kMicrowire
                             << QStringList{"MwSetup(6,0,0,0)", "MwPowerOn(1)", "MwRead(0,*,16)"}
                             << 16;
}

// The library lets the window's events run while it waits for the
// programmer: a Read clicked meanwhile runs its handler, whose call the
// library refuses; the power-on goes on undisturbed.
void HandlersTest::clickDuringPowerOnGoesToLibrary() {
  QFETCH(Bus, bus);
  QFETCH(QStringList, calls);
  QFETCH(int, readBytes);
  AttachPart(bus, "Pumped");
  const Group group = GroupOf(*form_, bus);

  QTimer::singleShot(0, group.read, &QPushButton::click);
  Click(group.powerOn);
  linkOpen_ = true;
  const QList<LibraryCall> made = TakeCalls();
  QStringList texts;
  for (const LibraryCall& call : made) texts << call.text;
  QCOMPARE(texts, calls);
  QCOMPARE(made[2].depth, 1);
  QCOMPARE(made[2].result, 0);
  QCOMPARE(made[1].result, 1);
  QCOMPARE(form_->Edit1->text(), QString());

  Click(group.read);
  QCOMPARE(TakeCalls().value(0).result, readBytes);
  QCOMPARE(form_->Edit1->text(), QStringLiteral("Pumped"));
  PowerOff(bus);
}

QTEST_MAIN(HandlersTest)
#include "handlers_test.moc"
