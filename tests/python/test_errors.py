"""Each failure of the library as its exception, and the link closed after
an exception inside the with block."""

import gc
import os
import subprocess
import sys

import pytest

import oruapi


@pytest.mark.parametrize(
    "line",
    ["sim:24c02,echo=none", "sim:24c02,held=1", "sim:24c02,status=on", "sim:24c02,bogus=1"],
)
def test_no_link_at_power_on(port1, line):
    port1(line)
    bus = oruapi.I2cBus()
    with pytest.raises(oruapi.NoLink):
        bus.power_on()
    assert not bus.is_open


def test_no_link_without_power_on(port1):
    port1("sim:24c02")
    bus = oruapi.I2cBus()
    for call in (lambda: bus.read(0, 1), lambda: bus.write_byte(0, 1), bus.power_off):
        with pytest.raises(oruapi.NoLink):
            call()


@pytest.mark.parametrize(
    "line, call",
    [
        ("sim:none", lambda bus: bus.read(0, 4)),
        ("sim:none", lambda bus: bus.read_byte(0)),
        ("sim:none", lambda bus: bus.read_word(0)),
        ("sim:none", lambda bus: bus.write_byte(0, 1)),
        ("sim:24c02", lambda bus: bus.read(0, 4, device=0xA2)),  # no part at that address
    ],
)
def test_i2c_not_acknowledged(port1, line, call):
    port1(line)
    with oruapi.I2cBus() as bus:
        with pytest.raises(oruapi.NotAcknowledged):
            call(bus)


def test_i2c_write_cut_short_tells_how_far(port1):
    port1("sim:24c02,ackbytes=4")  # device and memory address, then two data bytes
    with oruapi.I2cBus() as bus:
        with pytest.raises(oruapi.NotAcknowledged) as caught:
            bus.write(0, b"12345678")
    assert caught.value.done == 2


def test_microwire_never_ready(port1):
    port1("sim:93c46,busy=1")
    with oruapi.MicrowireBus() as bus:
        with pytest.raises(oruapi.NotAcknowledged) as caught:
            bus.write(0, b"abcd")
    assert caught.value.done == 2


def test_refused(port1):
    port1("sim:93c46")
    with oruapi.MicrowireBus() as bus:  # the one link is taken here
        with pytest.raises(oruapi.Refused) as caught:
            oruapi.I2cBus().power_on()
        message = str(caught.value)
        assert "held by MicrowireBus(port=1" in message
        assert "powered on at " in message and "test_errors.py:" in message
        with pytest.raises(oruapi.Refused):
            bus.read_byte(0)  # 16-bit organisation
        with pytest.raises(oruapi.Refused):
            bus.read_protect()  # no protect register declared
    assert issubclass(oruapi.Refused, oruapi.Error)


def test_exception_in_block_powers_off(port1, tmp_path):
    trace = tmp_path / "trace.vcd"
    port1(f"sim:24c02,trace={trace}")
    bus = oruapi.I2cBus()
    with pytest.raises(KeyError):
        with bus:
            raise KeyError("from the block")
    assert not bus.is_open
    # The library's link is closed too: a new power-on is not refused.
    with oruapi.I2cBus() as again:
        assert again.is_open


def test_library_override_names_the_library():
    env = dict(os.environ, ORUAPI_LIBRARY="/nonexistent/liboruapi.so.0", ORUAPI_COM1="sim:24c02")
    env["PYTHONPATH"] = os.path.dirname(os.path.dirname(oruapi.__file__))
    code = "import oruapi\ntry:\n oruapi.I2cBus().power_on()\nexcept oruapi.LibraryNotFound as e:\n print(e)"
    out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, check=True)
    assert "/nonexistent/liboruapi.so.0" in out.stdout


def _dropped(family):
    family().power_on()


def _dropped_in_a_cycle(family):
    bus = family()
    bus.power_on()
    bus.cycle = bus


@pytest.mark.parametrize("drop", [_dropped, _dropped_in_a_cycle])
@pytest.mark.parametrize("line, family", [("sim:24c02", oruapi.I2cBus), ("sim:93c46", oruapi.MicrowireBus)])
def test_dropped_open_bus_closes_the_link(port1, drop, line, family):
    port1(line)
    drop(family)
    gc.collect()
    # Neither this module nor the library still holds a link.
    with family() as again:
        assert again.is_open
