"""Microwire (three-wire, 93xx) EEPROMs, and the protect register of 93s parts."""

from __future__ import annotations

import ctypes
from typing import Callable, Optional

from . import _library
from ._bus import Bus, check_int
from .errors import NotAcknowledged, NotWritten, Refused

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

    The part is ``size`` bytes (2 ** (address_bits + 1)); a transfer that
    would run past its end, where the part wraps to its start, is refused.

    Every write is read back: Microwire has no acknowledgement, and the
    part's ready signal cannot tell a part that programmed from an empty
    socket or a part of another family (their data line reads high, as
    "ready", and every READ of them gives all ones). A write whose bytes do
    not read back raises NotWritten. Data that is all ones, the erased
    value, reads back the same from an empty socket, so such a write passes.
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
        self.size = 1 << (self.address_bits + 1)
        # The byte address the protect register protects from, when this bus
        # knows it (set or read since the power-on); None: nothing known.
        self._protected_from: Optional[int] = None

    def __repr__(self) -> str:
        org = ", byte_org=True" if self.byte_org else ""
        return f"MicrowireBus(port={self.port}, address_bits={self.address_bits}{org})"

    def _opened(self) -> None:
        self._protected_from = None

    def _check_range(self, address: int, count: int) -> None:
        check_int("address", address, 0, self.size - 1)
        if address + count > self.size:
            raise ValueError(f"{count} bytes from 0x{address:x} run past the end of the {self.size}-byte part")

    def _refuse_protected(self, address: int, count: int) -> None:
        start = self._protected_from
        if start is not None and count and address + count > start:
            raise Refused(
                f"0x{address:x}..0x{address + count - 1:x} reaches the protected range "
                f"0x{start:x}..0x{self.size - 1:x}; nothing was written (clear_protect() first)"
            )

    def _verify(self, address: int, data: bytes, what: str) -> None:
        """Reads ``data``'s range back; raises NotWritten at the first unit
        that differs (``done``: the bytes before it)."""
        back = self.read(address, len(data))
        if back == data:
            return
        unit = 1 if self.byte_org else 2
        first = next(i for i in range(len(data)) if back[i] != data[i]) // unit * unit
        reasons = [
            "no 93xx part in the socket (an empty socket reads as all ones)",
            "a part with other options",
        ]
        if self.protect_register:
            reasons.append("memory the protect register protects (see read_protect())")
        reasons[-1] = "or " + reasons[-1]
        raise NotWritten(
            f"{what} at 0x{address:x} did not take: 0x{address + first:x} reads back "
            f"{back[first:first + unit].hex()}, not {data[first:first + unit].hex()}: {', '.join(reasons)}",
            first,
        )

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
        check_int("count", count, 0, _COUNT_MAX)
        self._check_range(address, count)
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
        """Writes ``data`` from ``address`` on, unit by unit, and reads it
        back. Raises NotAcknowledged (``done``: the bytes written) at the
        first unit that does not show ready, NotWritten when what was
        written does not read back, and Refused, writing nothing, when the
        range reaches memory that this bus protected with set_protect."""
        data = bytes(data)
        self._check_range(address, len(data))
        self._even("address", address)
        self._even("data length", len(data))
        self._require_link()
        if not data:
            return
        self._refuse_protected(address, len(data))
        written = _library.library().MwWrite(address, _library.as_bytes(_library.buffer(data)), len(data))
        if written != len(data):
            raise NotAcknowledged(
                f"the part showed ready for {written} of {len(data)} bytes written at 0x{address:x}", written
            )
        self._verify(address, data, f"a write of {len(data)} bytes")

    def read_byte(self, address: int) -> int:
        """8-bit organisation: the byte at ``address``."""
        self._check_range(address, 1)
        self._require_link()
        if not self.byte_org:
            raise Refused("a single byte cannot be read in 16-bit organisation; use read_word")
        value = _library.library().MwReadByte(address)
        if value < 0:
            raise Refused(f"the library refused a read at 0x{address:x}")
        return value

    def write_byte(self, address: int, value: int) -> None:
        """8-bit organisation: writes the byte ``value`` at ``address`` and
        reads it back (raises as ``write`` does)."""
        self._check_range(address, 1)
        check_int("value", value, 0, 0xFF)
        self._require_link()
        if not self.byte_org:
            raise Refused("a single byte cannot be written in 16-bit organisation; use write_word")
        self._refuse_protected(address, 1)
        if _library.library().MwWriteByte(address, value) != 1:
            raise NotAcknowledged(f"the part did not show ready after a write at 0x{address:x}")
        self._verify(address, bytes([value]), "a byte write")

    def read_word(self, address: int) -> int:
        """The 16-bit value at ``address`` (the word that holds it, or two
        bytes, low first, in 8-bit organisation)."""
        self._check_range(address, 2)
        self._even("address", address)
        self._require_link()
        value = _library.library().MwReadWord(address)
        if value < 0:
            raise Refused(f"the library refused a read at 0x{address:x}")
        return value

    def write_word(self, address: int, value: int) -> None:
        """Writes the 16-bit ``value`` at ``address`` and reads it back
        (raises as ``write`` does)."""
        self._check_range(address, 2)
        check_int("value", value, 0, 0xFFFF)
        self._even("address", address)
        self._require_link()
        self._refuse_protected(address, 2)
        written = _library.library().MwWriteWord(address, value)
        if written != 2:
            raise NotAcknowledged(
                f"the part showed ready for {written} of 2 bytes written at 0x{address:x}", written
            )
        self._verify(address, value.to_bytes(2, "little"), "a word write")

    # The protect register: memory at and above the address it holds refuses
    # writes. The part does not confirm a change; a cleared register reads
    # as the last word, the same as one that protects only that word.

    def _require_protect(self) -> None:
        self._require_link()
        if not self.protect_register:
            raise Refused("this bus has no protect register (protect_register=True)")

    def _confirm_protect(self, expected: int, change: str) -> None:
        """Reads the register back after a change, which the part does not
        confirm; raises NotWritten when it does not hold ``expected``."""
        value = self.read_protect()
        if value != expected:
            raise NotWritten(
                f"the protect register reads 0x{value:x} after {change}: it is locked, or no 93s "
                "part with these options is in the socket"
            )

    def read_protect(self) -> int:
        """The protect register, as the byte address it protects from."""
        self._require_protect()
        out = ctypes.c_int32(-1)
        if _library.library().MwSecRead(ctypes.byref(out)) != 1:
            raise Refused("the library refused to read the protect register")
        if out.value < self.size - 2:
            self._protected_from = out.value
        return out.value

    def set_protect(self, address: int) -> None:
        """Protects the memory from the word that holds ``address`` on to
        the end, and reads the register back (NotWritten when it does not
        hold the new value, as when the register is locked). ``address``
        must lie in the part: the register keeps only the address bits the
        part has, so 0x80 on a 128-byte part would protect it all from 0
        (ValueError, nothing sent)."""
        check_int("address", address, 0, _ADDRESS_MAX)
        if address >= self.size:
            raise ValueError(
                f"0x{address:x} lies past the end of the {self.size}-byte part: the protect register "
                f"would wrap to 0x{address % self.size & ~1:x} and protect from there "
                f"(0x{self.size - 2:x} protects the last word; clear_protect() protects nothing)"
            )
        self._require_protect()
        if _library.library().MwSecWrite(address) != 1:
            raise Refused("the library refused to write the protect register")
        self._protected_from = None
        self._confirm_protect(address & ~1, f"setting it to 0x{address & ~1:x}")
        self._protected_from = address & ~1

    def clear_protect(self) -> None:
        """Protects no memory; the register is read back as for
        ``set_protect``."""
        self._require_protect()
        if _library.library().MwSecClear() != 1:
            raise Refused("the library refused to clear the protect register")
        self._protected_from = None
        self._confirm_protect(self.size - 2, "clearing it")

    def lock_protect(self) -> None:
        """Locks the protect register for good: it cannot be undone."""
        self._require_protect()
        if _library.library().MwSecProtect() != 1:
            raise Refused("the library refused to lock the protect register")
