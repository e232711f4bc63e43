"""Finding and loading the shared library, and the prototypes of its exports."""

from __future__ import annotations

import ctypes
import os
import sys
from typing import Optional

from .errors import LibraryNotFound

_i32 = ctypes.c_int32
_bytes = ctypes.POINTER(ctypes.c_uint8)

# name: (result type, argument types)
_PROTOTYPES = {
    "OruCheck": (_i32, [_i32]),
    "I2cSetup": (None, [_i32, _i32, _i32, _i32]),
    "I2cPowerOn": (_i32, [_i32]),
    "I2cPowerOff": (_i32, []),
    "I2cRead": (_i32, [_i32, _i32, _bytes, _i32]),
    "I2cWrite": (_i32, [_i32, _i32, _bytes, _i32]),
    "I2cReadByte": (_i32, [_i32, _i32]),
    "I2cWriteByte": (_i32, [_i32, _i32, _i32]),
    "I2cReadWord": (_i32, [_i32, _i32]),
    "I2cWriteWord": (_i32, [_i32, _i32, _i32]),
    "MwSetup": (None, [_i32, _i32, _i32, _i32]),
    "MwPowerOn": (_i32, [_i32]),
    "MwPowerOff": (_i32, []),
    "MwRead": (_i32, [_i32, _bytes, _i32]),
    "MwWrite": (_i32, [_i32, _bytes, _i32]),
    "MwReadByte": (_i32, [_i32]),
    "MwWriteByte": (_i32, [_i32, _i32]),
    "MwReadWord": (_i32, [_i32]),
    "MwWriteWord": (_i32, [_i32, _i32]),
    "MwSecRead": (_i32, [ctypes.POINTER(_i32)]),
    "MwSecWrite": (_i32, [_i32]),
    "MwSecClear": (_i32, []),
    "MwSecProtect": (_i32, []),
}

_loaded: Optional[ctypes.CDLL] = None


def library_name(title: str, variable: str) -> str:
    """The library to load: the environment variable ``variable`` when set (a
    path or a name), else ``<title>.dll`` on Windows and ``lib<title>.so.0``
    elsewhere."""
    override = os.environ.get(variable)
    if override:
        return override
    return f"{title}.dll" if sys.platform == "win32" else f"lib{title}.so.0"


def load(title: str, variable: str, package: str, prototypes: dict, stdcall: bool = False) -> ctypes.CDLL:
    """Loads the library ``title`` (see ``library_name``) and sets the
    prototypes of its exports (name: (result type, argument types));
    ``stdcall`` loads it as WinDLL. Raises LibraryNotFound naming the
    library, the package that installs it and the environment variable that
    names it instead."""
    name = library_name(title, variable)
    try:
        lib = ctypes.WinDLL(name) if stdcall else ctypes.CDLL(name)  # type: ignore[attr-defined]
    except OSError as error:
        raise LibraryNotFound(
            f"cannot load the {title} library {name!r} ({error}); install {package}, "
            f"or name the library in {variable}"
        ) from error
    for export, (result, arguments) in prototypes.items():
        function = getattr(lib, export)
        function.restype = result
        function.argtypes = arguments
    return lib


def library() -> ctypes.CDLL:
    """The loaded library, loaded at the first call; raises LibraryNotFound."""
    global _loaded
    if _loaded is None:
        _loaded = load("oruapi", "ORUAPI_LIBRARY", "liboruapi0", _PROTOTYPES)
    return _loaded


def buffer(data: bytes) -> ctypes.Array:
    """A C byte array holding data (at least one byte, so it is never NULL)."""
    return (ctypes.c_uint8 * max(len(data), 1)).from_buffer_copy(bytes(data) or b"\0")


def as_bytes(array: ctypes.Array) -> _bytes:
    return ctypes.cast(array, _bytes)
