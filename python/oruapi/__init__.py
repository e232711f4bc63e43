"""Drive a serial-EEPROM programmer on an RS-232 port through liboruapi.

    import oruapi
    with oruapi.I2cBus(port=1) as bus:
        data = bus.read(0, 256)

Port ``n`` is the device that the environment variable ``ORUAPI_COMn`` names
(``/dev/ttyUSB0``, or ``sim:24c02`` for the simulated programmer), else
``/dev/ttyS<n-1>``. One bus at a time holds the link; a bus dropped while
powered on closes it. The library is
``liboruapi.so.0`` (``oruapi.dll`` on Windows) unless ``ORUAPI_LIBRARY``
names another.
"""

from ._bus import Bus
from .errors import Error, LibraryNotFound, NoLink, NotAcknowledged, NotWritten, Refused
from .i2c import I2cBus
from .microwire import MicrowireBus

__all__ = [
    "Bus",
    "Error",
    "I2cBus",
    "LibraryNotFound",
    "MicrowireBus",
    "NoLink",
    "NotAcknowledged",
    "NotWritten",
    "Refused",
]
__version__ = "0.1.0"
