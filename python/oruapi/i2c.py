"""I2C (two-wire, 24xx) EEPROMs."""

from __future__ import annotations

import ctypes
import time
from typing import Callable, Optional

from . import _library
from ._bus import Bus, check_int
from .errors import NotAcknowledged

_ADDRESS_MAX = 0xFFFF
_COUNT_MAX = 0x7FFFFFFF


class I2cBus(Bus):
    """A 24xx EEPROM on I2C through the programmer at ``port``.

    Keyword arguments:
      device: the part's 8-bit device address (0xA0 with its address pins
        low); each call may name another with ``device=``.
      word_address: memory addresses are two bytes (24c32 and larger).
      external_power: the board supplies the part; no power-on steps are sent.
      line_init: the power-on ends with a clock pulse that leaves the bus
        idle, instead of the mode command.
      aux_off: the power-on ends by switching the programmer's auxiliary
        output off.
      write_cycle: seconds to wait after each write, so that the part has
        finished programming before the next call (5 ms for most 24xx; 0 to
        wait in your own way).

    ``write`` sends one frame: a 24xx wraps bytes past the end of a page to
    the start of that page, so split larger writes at page boundaries.
    """

    _family = "I2C"

    def __init__(
        self,
        port: int = 1,
        *,
        device: int = 0xA0,
        word_address: bool = False,
        external_power: bool = False,
        line_init: bool = False,
        aux_off: bool = False,
        write_cycle: float = 0.005,
    ) -> None:
        super().__init__(port)
        self.device = check_int("device", device, 0, 0xFF)
        self.word_address = bool(word_address)
        self.external_power = bool(external_power)
        self.line_init = bool(line_init)
        self.aux_off = bool(aux_off)
        self.write_cycle = float(write_cycle)

    def _setup(self) -> None:
        _library.library().I2cSetup(
            int(self.word_address), int(self.external_power), int(self.line_init), int(self.aux_off)
        )

    def _power_on_export(self) -> Callable[[int], int]:
        return _library.library().I2cPowerOn

    def _power_off_export(self) -> Callable[[], int]:
        return _library.library().I2cPowerOff

    def _device(self, device: Optional[int]) -> int:
        return self.device if device is None else check_int("device", device, 0, 0xFF)

    def _settle(self) -> None:
        if self.write_cycle > 0:
            time.sleep(self.write_cycle)

    def read(self, address: int, count: int, *, device: Optional[int] = None) -> bytes:
        """``count`` bytes from memory ``address`` on; raises NotAcknowledged
        when the part did not acknowledge its address."""
        check_int("address", address, 0, _ADDRESS_MAX)
        check_int("count", count, 0, _COUNT_MAX)
        self._require_link()
        array = (ctypes.c_uint8 * max(count, 1))()
        got = _library.library().I2cRead(self._device(device), address, _library.as_bytes(array), count)
        if got != count:
            raise NotAcknowledged(f"the part did not acknowledge a read at 0x{address:x}")
        return bytes(array)[:count]

    def write(self, address: int, data: bytes, *, device: Optional[int] = None) -> None:
        """Writes ``data`` from memory ``address`` on in one frame; raises
        NotAcknowledged (``done``: the data bytes acknowledged) when the part
        did not acknowledge the address or a byte."""
        check_int("address", address, 0, _ADDRESS_MAX)
        data = bytes(data)
        self._require_link()
        if not data:
            return
        sent = _library.library().I2cWrite(
            self._device(device), address, _library.as_bytes(_library.buffer(data)), len(data)
        )
        self._settle()
        if sent != len(data):
            raise NotAcknowledged(
                f"the part acknowledged {sent} of {len(data)} bytes written at 0x{address:x}", sent
            )

    def read_byte(self, address: int, *, device: Optional[int] = None) -> int:
        """The byte at ``address``, 0..255."""
        check_int("address", address, 0, _ADDRESS_MAX)
        self._require_link()
        value = _library.library().I2cReadByte(self._device(device), address)
        if value < 0:
            raise NotAcknowledged(f"the part did not acknowledge a read at 0x{address:x}")
        return value

    def write_byte(self, address: int, value: int, *, device: Optional[int] = None) -> None:
        """Writes the byte ``value`` (0..255) at ``address``."""
        check_int("address", address, 0, _ADDRESS_MAX)
        check_int("value", value, 0, 0xFF)
        self._require_link()
        acknowledged = _library.library().I2cWriteByte(self._device(device), address, value)
        self._settle()
        if acknowledged != 1:
            raise NotAcknowledged(f"the part did not acknowledge a write at 0x{address:x}")

    def read_word(self, address: int, *, device: Optional[int] = None) -> int:
        """The 16-bit value at ``address``, low byte first in memory."""
        check_int("address", address, 0, _ADDRESS_MAX)
        self._require_link()
        value = _library.library().I2cReadWord(self._device(device), address)
        if value < 0:
            raise NotAcknowledged(f"the part did not acknowledge a read at 0x{address:x}")
        return value

    def write_word(self, address: int, value: int, *, device: Optional[int] = None) -> None:
        """Writes the 16-bit ``value`` at ``address``, low byte first."""
        check_int("address", address, 0, _ADDRESS_MAX)
        check_int("value", value, 0, 0xFFFF)
        self._require_link()
        sent = _library.library().I2cWriteWord(self._device(device), address, value)
        self._settle()
        if sent != 2:
            raise NotAcknowledged(f"the part acknowledged {sent} of 2 bytes written at 0x{address:x}", sent)
