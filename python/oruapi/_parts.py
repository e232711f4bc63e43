"""The shapes of the 24xx parts that I2cBus(part=...) knows, from their
datasheets: size in bytes, write page in bytes, memory address bytes, the
longest self-timed write cycle in seconds."""

from __future__ import annotations

from typing import Dict, NamedTuple


class I2cPart(NamedTuple):
    size: int
    page: int
    address_bytes: int
    write_cycle: float


I2C_PARTS: Dict[str, I2cPart] = {
    "24c00": I2cPart(16, 1, 1, 0.004),  # byte writes only
    "24c01": I2cPart(128, 8, 1, 0.005),
    "24c02": I2cPart(256, 8, 1, 0.005),
    "24c04": I2cPart(512, 16, 1, 0.005),
    "24c08": I2cPart(1024, 16, 1, 0.005),
    "24c16": I2cPart(2048, 16, 1, 0.005),
    "24c32": I2cPart(4096, 32, 2, 0.01),
    "24c64": I2cPart(8192, 32, 2, 0.01),
    "24c128": I2cPart(16384, 64, 2, 0.005),
    "24c256": I2cPart(32768, 64, 2, 0.005),
    "24c512": I2cPart(65536, 128, 2, 0.005),
    "24c1024": I2cPart(131072, 256, 2, 0.005),
    "24m01": I2cPart(131072, 256, 2, 0.005),
    "24m02": I2cPart(262144, 256, 2, 0.01),
}

# The page a write is split at when the part is not named: the smallest page
# of the parts that write pages. Every larger page is a multiple of it, so
# no frame of 8 aligned bytes crosses a page of any of them (the 24c00,
# which writes single bytes, needs part="24c00" or page=1).
DEFAULT_PAGE = 8

# The write cycle waited for when the part is not named: the longest of them.
DEFAULT_WRITE_CYCLE = max(part.write_cycle for part in I2C_PARTS.values())


def i2c_part(name: str) -> I2cPart:
    try:
        return I2C_PARTS[name.lower()]
    except (KeyError, AttributeError):
        raise ValueError(f"unknown 24xx part {name!r}; known: {', '.join(I2C_PARTS)}") from None
