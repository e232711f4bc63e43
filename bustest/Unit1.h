// The panel's one window: two edit boxes, an I2C and a Microwire group of
// four buttons each, and the external-power check box. Each button runs one
// of the panel's handlers (handlers.h); the window keeps no state of its own.
#pragma once

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  QLineEdit* Edit1;      // the data read
  QLineEdit* Edit2;      // the text to write
  QGroupBox* GroupBox1;  // "I2C"
  QPushButton* Button1;  // I2C PowerOn
  QPushButton* Button2;  // I2C PowerOff
  QPushButton* Button3;  // I2C Read
  QPushButton* Button4;  // I2C Write
  QLabel* Label1;        // "Read Data"
  QLabel* Label2;        // "Write Data"
  QGroupBox* GroupBox2;  // Microwire
  QPushButton* Button5;  // Microwire PowerOn
  QPushButton* Button6;  // Microwire PowerOff
  QPushButton* Button7;  // Microwire Read
  QPushButton* Button8;  // Microwire Write
  QCheckBox* ExtPower;   // the target has a supply of its own

  // A top-level window owned by Owner (deleted with it), built from the
  // form description (Unit1_form.cpp).
  explicit TForm1(QWidget* Owner);

  void Button1Click(QObject* Sender);
  void Button2Click(QObject* Sender);
  void Button3Click(QObject* Sender);
  void Button4Click(QObject* Sender);
  void Button5Click(QObject* Sender);
  void Button6Click(QObject* Sender);
  void Button7Click(QObject* Sender);
  void Button8Click(QObject* Sender);

 private:
  // Creates the controls as the form description places them.
  void LoadForm();
};

// The one instance, made by the entry routine.
extern TForm1* Form1;
