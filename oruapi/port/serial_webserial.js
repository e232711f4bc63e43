// The Web Serial side of serial_webserial.cpp: the page's one port.
//
// Every import that waits on the port returns through Asyncify.handleAsync,
// so the module is suspended while the promise is pending. The page gives
// the port as Module.serialPort (a SerialPort, or any object with its
// members: open, close, setSignals, getSignals, readable, writable and the
// disconnect event).
mergeInto(LibraryManager.library, {
  $OruSerial: {
    port: null,     // the open SerialPort, null while closed
    reader: null,   // its readable's reader, kept from open to close
    writer: null,   // its writable's writer, kept from open to close
    pending: null,  // the reader's read under way, raced by each ReadByte
    received: [],   // bytes read and not yet taken, oldest first
    failed: false,  // the port was unplugged or a promise of it rejected
    timeoutMs: 3,   // a read's time-out
    dtr: null,      // the DTR level last set on the open port, null before the first
    // Whether an RTS change names DTR too (Module.serialPairRtsWithDtr, or
    // on Windows unless it says false).
    pairRtsWithDtr: false,
    onDisconnect: null,  // the listener of the open port's disconnect event

    // Marks the port failed; every later call answers as a failed call.
    fail: function() { OruSerial.failed = true; },

    // Starts a read unless one is under way; its bytes join received.
    startRead: function() {
      if (OruSerial.pending || !OruSerial.reader) return;
      const reader = OruSerial.reader;
      OruSerial.pending = reader.read().then(function(result) {
        if (OruSerial.reader !== reader) return;
        OruSerial.pending = null;
        if (result.done) { OruSerial.fail(); return; }
        for (let i = 0; i < result.value.length; ++i) OruSerial.received.push(result.value[i]);
      }, function() {
        if (OruSerial.reader !== reader) return;
        OruSerial.pending = null;
        OruSerial.fail();
      });
    },
  },

  oru_webserial_open__deps: ['$OruSerial'],
  oru_webserial_open: function(baudRate, timeoutMs) {
    return Asyncify.handleAsync(async function() {
      const port = Module['serialPort'];
      if (!port || OruSerial.port) return 0;
      try {
        await port.open({baudRate: baudRate, dataBits: 8, parity: 'none', stopBits: 1,
                         flowControl: 'none'});
      } catch (e) {
        return 0;
      }
      OruSerial.port = port;
      OruSerial.failed = false;
      OruSerial.received = [];
      OruSerial.pending = null;
      OruSerial.timeoutMs = timeoutMs;
      OruSerial.dtr = null;
      const platform = (typeof navigator !== 'undefined' &&
                        ((navigator.userAgentData && navigator.userAgentData.platform) ||
                         navigator.userAgent)) || '';
      OruSerial.pairRtsWithDtr = Module['serialPairRtsWithDtr'] !== undefined
        ? Boolean(Module['serialPairRtsWithDtr']) : /Windows/.test(platform);
      OruSerial.onDisconnect = function() { OruSerial.fail(); };
      port.addEventListener('disconnect', OruSerial.onDisconnect);
      try {
        OruSerial.reader = port.readable.getReader();
        OruSerial.writer = port.writable.getWriter();
      } catch (e) {
        OruSerial.fail();
      }
      return 1;
    });
  },

  oru_webserial_close__deps: ['$OruSerial'],
  oru_webserial_close: function() {
    return Asyncify.handleAsync(async function() {
      const port = OruSerial.port;
      if (!port) return;
      const reader = OruSerial.reader;
      const writer = OruSerial.writer;
      OruSerial.port = OruSerial.reader = OruSerial.writer = OruSerial.pending = null;
      OruSerial.received = [];
      port.removeEventListener('disconnect', OruSerial.onDisconnect);
      // Each step may fail on an unplugged port; the next is taken anyway.
      try { if (reader) { await reader.cancel(); reader.releaseLock(); } } catch (e) {}
      try { if (writer) { writer.releaseLock(); } } catch (e) {}
      try { await port.close(); } catch (e) {}
    });
  },

  // Drops the bytes taken and not read, and what the port's stream holds:
  // the reader is cancelled (which discards its queue) and a new one taken.
  oru_webserial_purge__deps: ['$OruSerial'],
  oru_webserial_purge: function() {
    return Asyncify.handleAsync(async function() {
      OruSerial.received = [];
      const port = OruSerial.port;
      const reader = OruSerial.reader;
      if (!port || !reader || OruSerial.failed) return;
      OruSerial.reader = OruSerial.pending = null;
      try {
        await reader.cancel();
        reader.releaseLock();
        OruSerial.reader = port.readable.getReader();
      } catch (e) {
        OruSerial.fail();
      }
    });
  },

  oru_webserial_set_signal__deps: ['$OruSerial'],
  oru_webserial_set_signal: function(line, on) {
    return Asyncify.handleAsync(async function() {
      if (!OruSerial.port || OruSerial.failed) return 0;
      const signals = {};
      signals[line === 0 ? 'dataTerminalReady' : 'requestToSend'] = on !== 0;
      // Windows' generic USB serial driver applies RTS only together with
      // DTR: there an RTS change names DTR too, at the level it was last
      // set to (no edge on the clock line).
      if (line === 1 && OruSerial.pairRtsWithDtr && OruSerial.dtr !== null) {
        signals.dataTerminalReady = OruSerial.dtr;
      }
      try {
        await OruSerial.port.setSignals(signals);
        if (line === 0) OruSerial.dtr = on !== 0;
        return 1;
      } catch (e) {
        OruSerial.fail();
        return 0;
      }
    });
  },

  oru_webserial_modem_status__deps: ['$OruSerial'],
  oru_webserial_modem_status: function() {
    return Asyncify.handleAsync(async function() {
      const failed = 0x8000;  // kModemFailed
      if (!OruSerial.port || OruSerial.failed) return failed;
      try {
        const s = await OruSerial.port.getSignals();
        if (OruSerial.failed) return failed;
        return (s.clearToSend ? 0x10 : 0) | (s.dataSetReady ? 0x20 : 0);
      } catch (e) {
        OruSerial.fail();
        return failed;
      }
    });
  },

  oru_webserial_read_byte__deps: ['$OruSerial'],
  // Every call goes through handleAsync, also when a byte is already held:
  // a suspending import runs once more as the module is resumed, and only
  // handleAsync hands the awaited result back then. A byte taken straight
  // from received on that second run (the read brought two bytes or more)
  // would leave the module half resumed and the job hung.
  oru_webserial_read_byte: function() {
    return Asyncify.handleAsync(async function() {
      if (OruSerial.received.length > 0) return OruSerial.received.shift();
      if (!OruSerial.port || OruSerial.failed) return -1;
      OruSerial.startRead();
      let timer;
      const timeUp = new Promise(function(resolve) {
        timer = setTimeout(resolve, OruSerial.timeoutMs);
      });
      await Promise.race([OruSerial.pending, timeUp]);
      clearTimeout(timer);
      return OruSerial.received.length > 0 ? OruSerial.received.shift() : -1;
    });
  },

  oru_webserial_write__deps: ['$OruSerial'],
  oru_webserial_write: function(data, count) {
    return Asyncify.handleAsync(async function() {
      if (!OruSerial.writer || OruSerial.failed) return 0;
      const bytes = HEAPU8.slice(data, data + count);
      try {
        await OruSerial.writer.write(bytes);
        return count;
      } catch (e) {
        OruSerial.fail();
        return 0;
      }
    });
  },
});
