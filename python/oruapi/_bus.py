"""What both bus families share: the one link per process, power on and off,
and the context-manager protocol."""

from __future__ import annotations

from types import TracebackType
from typing import Callable, Optional, Type

from . import _library
from .errors import NoLink, Refused

# The library keeps one link for the whole process, shared by both families.
_open_bus: Optional["Bus"] = None


def check_int(name: str, value: int, low: int, high: int) -> int:
    if not isinstance(value, int) or isinstance(value, bool):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    if not low <= value <= high:
        raise ValueError(f"{name} must be in {low}..{high}, not {value}")
    return value


class Bus:
    """A bus on the programmer at one port. Used as a context manager it is
    powered on at enter and off at exit, also when the block raises."""

    _family = ""

    def __init__(self, port: int) -> None:
        self.port = check_int("port", port, 1, 0x7FFFFFFF)

    @property
    def is_open(self) -> bool:
        """Whether this bus holds the link (powered on and not off since)."""
        return _open_bus is self

    def _setup(self) -> None:
        raise NotImplementedError

    def _power_on_export(self) -> Callable[[int], int]:
        raise NotImplementedError

    def _power_off_export(self) -> Callable[[], int]:
        raise NotImplementedError

    def power_on(self) -> None:
        """Stores this bus's options, opens the link and powers the part.

        Raises Refused when a link is already open in this process, NoLink
        when the port does not open or the programmer does not answer or
        confirm the power-on."""
        global _open_bus
        if _open_bus is not None:
            raise Refused(f"a link is already open (on port {_open_bus.port}); power it off first")
        self._setup()
        if not self._power_on_export()(self.port):
            raise NoLink(
                f"{self._family} power-on on port {self.port} failed: the port did not open, "
                "or the programmer did not answer the probe or confirm the power-on"
            )
        _open_bus = self

    def power_off(self) -> None:
        """Powers the part off and closes the link, which is closed in every
        case. Raises NoLink when the programmer did not confirm it."""
        global _open_bus
        if _open_bus is not self:
            raise NoLink(f"this {self._family} bus is not powered on")
        try:
            confirmed = self._power_off_export()()
        finally:
            _open_bus = None
        if not confirmed:
            raise NoLink(f"the programmer on port {self.port} did not confirm the power-off")

    def check(self) -> bool:
        """Whether the programmer on the open link still answers the probe."""
        self._require_link()
        return bool(_library.library().OruCheck(self.port))

    def _require_link(self) -> None:
        if _open_bus is not self:
            raise NoLink(f"this {self._family} bus is not powered on")

    def __enter__(self) -> "Bus":
        self.power_on()
        return self

    def __exit__(
        self,
        kind: Optional[Type[BaseException]],
        error: Optional[BaseException],
        traceback: Optional[TracebackType],
    ) -> None:
        if not self.is_open:
            return
        if error is None:
            self.power_off()
            return
        # The block's own exception is what the caller needs to see; the link
        # is closed whatever the power-off reports.
        try:
            self.power_off()
        except NoLink:
            pass
