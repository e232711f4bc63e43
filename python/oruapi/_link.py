"""The one programmer link of the process: which object holds it (a bus or
a chip), and where it was opened, for the message of a refused open.

The holder is referred to weakly, so that dropping the last reference to
an open bus or chip lets its finalizer close the link."""

from __future__ import annotations

import os
import sys
import weakref
from typing import Any, Optional

from .errors import Refused

_held: Optional["weakref.ref[Any]"] = None
# Where the holder was opened ("file:line"), or "".
_site = ""

_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))


def _caller_site() -> str:
    """file:line of the innermost frame outside this package."""
    frame = sys._getframe(1)
    while frame is not None and os.path.dirname(os.path.abspath(frame.f_code.co_filename)) == _PACKAGE_DIR:
        frame = frame.f_back
    if frame is None:
        return ""
    return f"{frame.f_code.co_filename}:{frame.f_lineno}"


def holder() -> Optional[Any]:
    """The bus or chip that holds the link, or None."""
    return _held() if _held is not None else None


def refuse_if_held() -> None:
    """Raises Refused, naming the holder and where it was opened, when a bus
    or chip of this process holds the link."""
    owner = holder()
    if owner is None:
        return
    where = f", powered on at {_site}" if _site else ""
    raise Refused(
        f"a link is already open on port {owner.port}, held by {owner!r}{where}; "
        f"power it off first (leave its with block, or call its {owner._close_call}())"
    )


def take(owner: Any) -> "weakref.ref[Any]":
    """Records owner as the holder, opened at the caller's site; returns the
    reference that release() takes."""
    global _held, _site
    _held = weakref.ref(owner)
    _site = _caller_site()
    return _held


def release(reference: "weakref.ref[Any]") -> None:
    """Forgets the holder if reference (from take()) still names it."""
    global _held, _site
    if _held is reference:
        _held = None
        _site = ""
