"""Microwire (three-wire, 93xx) EEPROMs, and the protect register of 93s parts."""

from __future__ import annotations

import ctypes
from typing import Callable

from . import _library
from ._bus import Bus, check_int
from .errors import NotAcknowledged, Refused

_ADDRESS_MAX = 0xFFFF
_COUNT_MAX = 0x7FFFFFFF


class MicrowireBus(Bus):
    """A 93xx EEPROM on Microwire through the programmer at ``port``.

    Addresses and counts are in bytes in both organisations. In 16-bit
    organisation the part moves whole words, low byte first: addresses and
    counts must then be even.

    Keyword arguments:
      address_bits: the part's address width in 16-bit organisation: 6 for
        93c46, 8 for 93c56 and 93c66, 10 for 93c76 and 93c86.
      byte_org: the part is in 8-bit organisation (ORG pin low).
      protect_register: the part has a protect register (93s46 and the
        like); the ``*_protect`` calls need it.
      external_power: the board supplies the part.
    """

    _family = "Microwire"

    def __init__(
        self,
        port: int = 1,
        *,
        address_bits: int = 6,
        byte_org: bool = False,
        protect_register: bool = False,
        external_power: bool = False,
    ) -> None:
        super().__init__(port)
        self.byte_org = bool(byte_org)
        self.address_bits = check_int("address_bits", address_bits, 1, 11 if self.byte_org else 12)
        self.protect_register = bool(protect_register)
        self.external_power = bool(external_power)

    def _setup(self) -> None:
        _library.library().MwSetup(
            self.address_bits, int(self.byte_org), int(self.protect_register), int(self.external_power)
        )

    def _power_on_export(self) -> Callable[[int], int]:
        return _library.library().MwPowerOn

    def _power_off_export(self) -> Callable[[], int]:
        return _library.library().MwPowerOff

    def _even(self, name: str, value: int) -> None:
        if not self.byte_org and value % 2:
            raise ValueError(f"{name} must be even in 16-bit organisation, not {value}")

    def read(self, address: int, count: int) -> bytes:
        """``count`` bytes from ``address`` on. Microwire has no
        acknowledgement: an empty socket reads as whatever the line shows."""
        check_int("address", address, 0, _ADDRESS_MAX)
        check_int("count", count, 0, _COUNT_MAX)
        self._even("address", address)
        self._even("count", count)
        self._require_link()
        if count == 0:
            return b""
        array = (ctypes.c_uint8 * count)()
        got = _library.library().MwRead(address, _library.as_bytes(array), count)
        if got != count:
            raise Refused(f"the library refused a read of {count} bytes at 0x{address:x}")
        return bytes(array)

    def write(self, address: int, data: bytes) -> None:
        """Writes ``data`` from ``address`` on, unit by unit; raises
        NotAcknowledged (``done``: the bytes written) at the first unit that
        does not show ready."""
        check_int("address", address, 0, _ADDRESS_MAX)
        data = bytes(data)
        self._even("address", address)
        self._even("data length", len(data))
        self._require_link()
        if not data:
            return
        written = _library.library().MwWrite(address, _library.as_bytes(_library.buffer(data)), len(data))
        if written != len(data):
            raise NotAcknowledged(
                f"the part showed ready for {written} of {len(data)} bytes written at 0x{address:x}", written
            )

    def read_byte(self, address: int) -> int:
        """8-bit organisation: the byte at ``address``."""
        check_int("address", address, 0, _ADDRESS_MAX)
        self._require_link()
        if not self.byte_org:
            raise Refused("a single byte cannot be read in 16-bit organisation; use read_word")
        value = _library.library().MwReadByte(address)
        if value < 0:
            raise Refused(f"the library refused a read at 0x{address:x}")
        return value

    def write_byte(self, address: int, value: int) -> None:
        """8-bit organisation: writes the byte ``value`` at ``address``."""
        check_int("address", address, 0, _ADDRESS_MAX)
        check_int("value", value, 0, 0xFF)
        self._require_link()
        if not self.byte_org:
            raise Refused("a single byte cannot be written in 16-bit organisation; use write_word")
        if _library.library().MwWriteByte(address, value) != 1:
            raise NotAcknowledged(f"the part did not show ready after a write at 0x{address:x}")

    def read_word(self, address: int) -> int:
        """The 16-bit value at ``address`` (the word that holds it, or two
        bytes, low first, in 8-bit organisation)."""
        check_int("address", address, 0, _ADDRESS_MAX)
        self._even("address", address)
        self._require_link()
        value = _library.library().MwReadWord(address)
        if value < 0:
            raise Refused(f"the library refused a read at 0x{address:x}")
        return value

    def write_word(self, address: int, value: int) -> None:
        """Writes the 16-bit ``value`` at ``address``."""
        check_int("address", address, 0, _ADDRESS_MAX)
        check_int("value", value, 0, 0xFFFF)
        self._even("address", address)
        self._require_link()
        written = _library.library().MwWriteWord(address, value)
        if written != 2:
            raise NotAcknowledged(
                f"the part showed ready for {written} of 2 bytes written at 0x{address:x}", written
            )

    # The protect register: memory at and above the address it holds refuses
    # writes. The part is not read back after a change.

    def _require_protect(self) -> None:
        self._require_link()
        if not self.protect_register:
            raise Refused("this bus has no protect register (protect_register=True)")

    def read_protect(self) -> int:
        """The protect register, as the byte address it protects from."""
        self._require_protect()
        out = ctypes.c_int32(-1)
        if _library.library().MwSecRead(ctypes.byref(out)) != 1:
            raise Refused("the library refused to read the protect register")
        return out.value

    def set_protect(self, address: int) -> None:
        """Protects the memory from the word that holds ``address`` on."""
        check_int("address", address, 0, _ADDRESS_MAX)
        self._require_protect()
        if _library.library().MwSecWrite(address) != 1:
            raise Refused("the library refused to write the protect register")

    def clear_protect(self) -> None:
        """Protects no memory."""
        self._require_protect()
        if _library.library().MwSecClear() != 1:
            raise Refused("the library refused to clear the protect register")

    def lock_protect(self) -> None:
        """Locks the protect register for good: it cannot be undone."""
        self._require_protect()
        if _library.library().MwSecProtect() != 1:
            raise Refused("the library refused to lock the protect register")
