// The calls the panel makes into liboruapi, as the library sees them.
//
// The ten exports the panel uses are defined again in the test binary: each
// records its call, then passes it on to liboruapi's own export (found with
// dlsym RTLD_NEXT), so the panel still drives the real library and the
// simulated programmer behind it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

struct LibraryCall {
  // The export and its arguments, e.g. I2cWrite(160,3,[74],1): a write's data
  // as the bytes passed, a read's buffer as *.
  QString text;
  std::int32_t result;  // what the library returned; 0 for the setup calls
  int depth;            // 1 when made while another call ran (from its message pump), else 0
};

// Every call since the last TakeCalls, in order; the log is then empty.
QList<LibraryCall> TakeCalls();

// The same, as their texts.
QStringList TakeCallTexts();
