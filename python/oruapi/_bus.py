"""What both bus families share: the one link per process, power on and off,
the context-manager protocol, and closing a link whose bus was dropped."""

from __future__ import annotations

import weakref
from types import TracebackType
from typing import Callable, Optional, Type

from . import _library, _link
from .errors import NoLink


def check_int(name: str, value: int, low: int, high: int) -> int:
    if not isinstance(value, int) or isinstance(value, bool):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    if not low <= value <= high:
        raise ValueError(f"{name} must be in {low}..{high}, not {value}")
    return value


def _release(power_off: Callable[[], int], holder: "weakref.ref[Bus]") -> None:
    """Closes the link of a bus that was collected (or is still open when
    the interpreter exits). Nothing may be raised here."""
    _link.release(holder)
    try:
        power_off()
    except Exception:  # noqa: BLE001 - a finalizer has no one to report to
        pass


class Bus:
    """A bus on the programmer at one port. Used as a context manager it is
    powered on at enter and off at exit, also when the block raises.

    A bus that is still powered on when its last reference goes (or when
    the interpreter exits) powers the part off and closes the link, so that
    a later bus can open it."""

    _family = ""
    _close_call = "power_off"

    def __init__(self, port: int) -> None:
        self.port = check_int("port", port, 1, 0x7FFFFFFF)
        self._finalizer: Optional[weakref.finalize] = None
        self._reference: Optional["weakref.ref[Bus]"] = None

    def __repr__(self) -> str:
        return f"{type(self).__name__}(port={self.port})"

    @property
    def is_open(self) -> bool:
        """Whether this bus holds the link (powered on and not off since)."""
        return _link.holder() is self

    def _setup(self) -> None:
        raise NotImplementedError

    def _power_on_export(self) -> Callable[[int], int]:
        raise NotImplementedError

    def _power_off_export(self) -> Callable[[], int]:
        raise NotImplementedError

    def _opened(self) -> None:
        """Called after a successful power-on: the family's state of the part."""

    def power_on(self) -> None:
        """Stores this bus's options, opens the link and powers the part.

        Raises Refused when a link is already open in this process (naming
        the bus that holds it and where it was powered on), NoLink when the
        port does not open or the programmer does not answer or confirm the
        power-on."""
        _link.refuse_if_held()
        self._setup()
        if not self._power_on_export()(self.port):
            raise NoLink(
                f"{self._family} power-on on port {self.port} failed: the port did not open, "
                "the programmer did not answer the probe or confirm the power-on, or a link "
                "opened outside this module is still open"
            )
        reference = _link.take(self)
        self._reference = reference
        self._finalizer = weakref.finalize(self, _release, self._power_off_export(), reference)
        self._opened()

    def power_off(self) -> None:
        """Powers the part off and closes the link, which is closed in every
        case. Raises NoLink when the programmer did not confirm it."""
        if not self.is_open:
            raise NoLink(f"this {self._family} bus is not powered on")
        if self._finalizer is not None:
            self._finalizer.detach()
            self._finalizer = None
        try:
            confirmed = self._power_off_export()()
        finally:
            if self._reference is not None:
                _link.release(self._reference)
                self._reference = None
        if not confirmed:
            raise NoLink(f"the programmer on port {self.port} did not confirm the power-off")

    def check(self) -> bool:
        """Whether the programmer on the open link still answers the probe."""
        self._require_link()
        return bool(_library.library().OruCheck(self.port))

    def _require_link(self) -> None:
        if not self.is_open:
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
