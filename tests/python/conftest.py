"""The package under test against the simulated programmer on port 1.

ORUAPI_LIBRARY names the library built in the tree (ctest sets it); every
test names its own simulated part in ORUAPI_COM1."""

import os
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "python"))


@pytest.fixture
def port1(monkeypatch):
    """Sets ORUAPI_COM1 to the given simulated programmer line."""
    assert os.environ.get("ORUAPI_LIBRARY"), "ORUAPI_LIBRARY must name the library under test"

    def attach(line: str) -> None:
        monkeypatch.setenv("ORUAPI_COM1", line)

    return attach


@pytest.fixture
def chip_port1(port1, monkeypatch):
    """As port1, for tests of the whole-chip engine (ORUCHIP_LIBRARY names
    the engine under test); port 2 is a simulated programmer whose port is
    held, so that no test opens the machine's own serial devices."""
    assert os.environ.get("ORUCHIP_LIBRARY"), "ORUCHIP_LIBRARY must name the engine under test"
    monkeypatch.setenv("ORUAPI_COM2", "sim:24c02,held=1")
    return port1
