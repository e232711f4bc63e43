// A fake navigator.serial for the page's tests, injected before the page's
// own scripts. Its one port is a line-level model of the programmer with a
// 24c02 in the socket, seen through the port's modem lines as the library
// drives them: DTR asserted = clock low, RTS asserted = data low, CTS on =
// the data line low, DSR on = the chip select inactive. The probe byte is
// echoed; 0x55 makes the select active and 0xFF (or the probe) inactive.
//
// window.fakeSerial holds what the tests look at and switch:
//   opens         the options of each open
//   signalCalls   the argument of each setSignals
//   disconnectAfterSamples   after this many more getSignals the port is
//                 unplugged: its disconnect event, then every call rejects
//   noiseOnOpen   bytes the port receives as it opens, before any command
(() => {
  const CMD_PROBE = 0x78;
  const CMD_ASSERT = 0x55;
  const CMD_RELEASE = 0xff;

  // A 24c02 with its address pins low: 256 bytes, 8-byte pages, one memory
  // address byte, device address 0xA0. A write is taken at the STOP.
  class Eeprom24c02 {
    constructor() {
      this.memory = new Uint8Array(256).fill(0xff);
      this.state = 'idle';  // idle, receive, ack, send, masterAck
      this.next = 'idle';   // the state after the acknowledge being driven
      this.stage = 'device';  // what the byte received is: device, address, data
      this.byte = 0;        // the byte being shifted in or out
      this.bits = 0;        // its bits done
      this.address = 0;     // the memory address counter
      this.pending = [];    // [address, value] of the write under way
      this.output = true;   // the part's data output: true = released
      this.scl = true;
      this.sda = true;      // the master's data line
      this.masterAcked = false;
    }
    wire() { return this.sda && this.output; }
    // The master's lines after a change (true = high).
    lines(scl, sda) {
      if (scl && this.scl && sda !== this.sda) {
        this.sda = sda;
        if (!sda) this.start(); else this.stop();
        return;
      }
      this.sda = sda;
      if (scl !== this.scl) {
        this.scl = scl;
        if (scl) this.rise(); else this.fall();
      }
    }
    start() {
      this.pending = [];
      this.state = 'receive';
      this.stage = 'device';
      this.byte = this.bits = 0;
      this.output = true;
    }
    stop() {
      for (const [address, value] of this.pending) this.memory[address] = value;
      this.pending = [];
      this.state = 'idle';
      this.output = true;
    }
    rise() {
      const bit = this.wire() ? 1 : 0;
      if (this.state === 'receive') {
        this.byte = ((this.byte << 1) | bit) & 0xff;
        this.bits++;
      } else if (this.state === 'masterAck') {
        this.masterAcked = bit === 0;
      }
    }
    fall() {
      switch (this.state) {
        case 'receive':
          if (this.bits === 8) this.received(this.byte);
          break;
        case 'ack':
          this.output = true;
          this.state = this.next;
          this.byte = this.bits = 0;
          if (this.state === 'send') this.load();
          break;
        case 'send':
          if (++this.bits < 8) {
            this.output = ((this.byte >> (7 - this.bits)) & 1) === 1;
          } else {
            this.output = true;
            this.state = 'masterAck';
          }
          break;
        case 'masterAck':
          if (this.masterAcked) {
            this.state = 'send';
            this.load();
          } else {
            this.state = 'idle';
          }
          break;
      }
    }
    // Puts the byte at the address counter on the wire, most significant first.
    load() {
      this.byte = this.memory[this.address];
      this.address = (this.address + 1) & 0xff;
      this.bits = 0;
      this.output = (this.byte & 0x80) !== 0;
    }
    received(byte) {
      if (this.stage === 'device') {
        if ((byte & 0xfe) !== 0xa0) {
          this.state = 'idle';
          return;
        }
        this.next = byte & 1 ? 'send' : 'receive';
        this.stage = 'address';
      } else if (this.stage === 'address') {
        this.address = byte;
        this.next = 'receive';
        this.stage = 'data';
      } else {
        this.pending.push([this.address, byte]);
        this.address = (this.address & 0xf8) | ((this.address + 1) & 0x07);
        this.next = 'receive';
      }
      this.output = false;
      this.state = 'ack';
    }
  }

  class FakePort extends EventTarget {
    constructor(state) {
      super();
      this.state = state;
      this.part = new Eeprom24c02();
      this.isOpen = false;
      this.unplugged = false;
      this.dtr = false;
      this.rts = false;
      this.selected = false;
    }
    getInfo() { return {usbVendorId: 0x0403, usbProductId: 0x6001}; }
    check() {
      if (this.unplugged) throw new DOMException('The device has been lost.', 'NetworkError');
      if (!this.isOpen) throw new DOMException('The port is closed.', 'InvalidStateError');
    }
    async open(options) {
      if (this.isOpen) throw new DOMException('The port is already open.', 'InvalidStateError');
      if (this.unplugged) throw new DOMException('The device has been lost.', 'NetworkError');
      this.state.opens.push(options);
      this.isOpen = true;
      this.stream = null;
      this.writable = new WritableStream({write: (chunk) => this.command(chunk)});
      // Opening asserts DTR and RTS, as a serial driver does.
      this.dtr = this.rts = true;
      this.drive();
      if (this.state.noiseOnOpen.length) this.receive(this.state.noiseOnOpen);
    }
    // As a SerialPort's: a stream that a cancel discards, with what it
    // holds; the next look takes a new one.
    get readable() {
      if (!this.isOpen) return null;
      if (!this.stream) {
        this.stream = new ReadableStream({
          start: (controller) => { this.controller = controller; },
          cancel: () => { this.stream = null; this.controller = null; },
        });
      }
      return this.stream;
    }
    receive(bytes) {
      if (this.readable) this.controller.enqueue(new Uint8Array(bytes));
    }
    async close() {
      this.isOpen = false;
      this.stream = this.controller = null;
      this.dtr = this.rts = false;
      this.drive();
    }
    drive() { this.part.lines(!this.dtr, !this.rts); }
    command(chunk) {
      this.check();
      for (const byte of chunk) {
        if (byte === CMD_PROBE) {
          this.selected = false;
          this.receive([CMD_PROBE]);
        } else if (byte === CMD_ASSERT) {
          this.selected = true;
        } else if (byte === CMD_RELEASE) {
          this.selected = false;
        }
      }
    }
    async setSignals(signals) {
      this.check();
      this.state.signalCalls.push(signals);
      if ('dataTerminalReady' in signals) this.dtr = signals.dataTerminalReady;
      if ('requestToSend' in signals) this.rts = signals.requestToSend;
      this.drive();
    }
    async getSignals() {
      this.check();
      if (this.state.disconnectAfterSamples !== null && this.state.disconnectAfterSamples-- <= 0) {
        this.unplug();
        this.check();
      }
      return {
        clearToSend: !this.part.wire(),
        dataSetReady: !this.selected,
        dataCarrierDetect: false,
        ringIndicator: false,
      };
    }
    unplug() {
      this.unplugged = true;
      this.state.disconnectAfterSamples = null;
      if (this.controller) this.controller.error(new DOMException('The device has been lost.', 'NetworkError'));
      this.dispatchEvent(new Event('disconnect'));
    }
  }

  const state = {opens: [], signalCalls: [], disconnectAfterSamples: null, noiseOnOpen: []};
  state.port = new FakePort(state);
  window.fakeSerial = state;
  const serial = {
    requestPort: async () => state.port,
    getPorts: async () => [state.port],
    addEventListener() {},
    removeEventListener() {},
  };
  Object.defineProperty(Navigator.prototype, 'serial', {value: serial, configurable: true});
})();
