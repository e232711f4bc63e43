"""Stopping a long call of oruapi.Chip: the progress callback's true result,
an exception raised inside it, and Ctrl-C. Each stops the engine at a page
boundary; the part holds whole pages of the new data and the old data after
them.

A write reports its stretches one after another, each from 0 to its own
total: the pages read first, then the pages written."""

import os
import random
import signal
import threading

import pytest

import oruapi

PAGE = 8  # a 24c02's


@pytest.fixture
def written(chip_port1, tmp_path):
    """A 24c02 holding zeros; runs a write of 256 random bytes with the
    given progress callback and returns (the exception raised, the bytes
    done, the part's image after)."""
    image = tmp_path / "24c02.bin"
    image.write_bytes(bytes(256))
    chip_port1(f"sim:24c02,image={image}")
    data = random.Random(3).randbytes(256)

    def run(progress):
        with oruapi.Chip(part="24c02") as chip:
            with pytest.raises(BaseException) as caught:
                chip.write(data, progress=progress, verify=False)
            done = chip.done
            assert chip.read(0, 1) is not None  # the chip is still open and works
        return caught.value, done, image.read_bytes(), data

    return run


def stop_after(pages, then):
    """A progress callback that calls then() once pages pages are done, in
    the middle of a stretch of the work (a write's reading first ends at
    its total)."""

    def progress(done, total):
        if pages * PAGE <= done < total:
            return then()
        return False

    return progress


def stop_at_first_end(then):
    """A progress callback that calls then() at the end of the first
    stretch: a write's reading of the pages it will write."""

    def progress(done, total):
        return done == total and then()

    return progress


class Boom(Exception):
    pass


def raise_boom():
    raise Boom("from the callback")


def interrupt():
    os.kill(os.getpid(), signal.SIGINT)


@pytest.mark.parametrize(
    "then, error",
    [
        (lambda: True, oruapi.Stopped),
        (raise_boom, Boom),
        (interrupt, KeyboardInterrupt),
    ],
    ids=["returns-true", "raises", "ctrl-c"],
)
def test_stop_at_a_page_boundary(written, then, error):
    caught, done, memory, data = written(stop_after(3, then))
    assert type(caught) is error
    assert 3 * PAGE <= done < len(data) and done % PAGE == 0
    assert memory[:done] == data[:done]
    assert memory[done:] == bytes(len(data) - done)
    if error is oruapi.Stopped:
        assert caught.done == done
        assert str(caught)
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler


@pytest.mark.parametrize(
    "then, error",
    [(lambda: True, oruapi.Stopped), (raise_boom, Boom), (interrupt, KeyboardInterrupt)],
    ids=["returns-true", "raises", "ctrl-c"],
)
def test_stop_before_the_first_page(written, then, error):
    """Asked to stop as the reading first ends, the write writes nothing."""
    caught, done, memory, data = written(stop_at_first_end(then))
    assert type(caught) is error
    assert done == 0
    assert memory == bytes(256)


def test_ctrl_c_from_another_thread(written):
    """SIGINT from a timer thread reaches the main thread's handler, which
    stops the write at the next callback."""
    started = threading.Event()

    def progress(done, total):
        if done >= PAGE:
            started.set()
        return False

    timer = threading.Thread(target=lambda: started.wait(10) and interrupt())
    timer.start()
    caught, done, memory, data = written(progress)
    timer.join()
    assert type(caught) is KeyboardInterrupt
    assert done % PAGE == 0 and memory[:done] == data[:done]


def test_callback_exception_after_the_end_is_still_raised(chip_port1):
    chip_port1("sim:24c02")
    with oruapi.Chip(part="24c02") as chip:
        with pytest.raises(Boom):
            chip.read(progress=lambda done, total: done == total and raise_boom())


def test_a_callers_own_sigint_handler_gets_the_signal(chip_port1):
    """A handler of the caller's stands for Python's: it gets the signal once
    the call has stopped, and the stop is reported as such."""
    chip_port1("sim:24c02")
    seen = []
    previous = signal.signal(signal.SIGINT, lambda signo, frame: seen.append(signo))
    try:
        with oruapi.Chip(part="24c02") as chip:
            with pytest.raises(oruapi.Stopped):
                chip.write(random.Random(4).randbytes(256), progress=stop_after(1, interrupt))
            assert seen == [signal.SIGINT]
    finally:
        signal.signal(signal.SIGINT, previous)


def test_progress_in_a_thread_that_is_not_main(chip_port1):
    """Away from the main thread no SIGINT handler is touched; the callback
    still stops the call."""
    chip_port1("sim:24c02")
    outcome = []

    def work():
        with oruapi.Chip(part="24c02") as chip:
            try:
                chip.write(random.Random(5).randbytes(256), progress=stop_after(2, lambda: True))
            except oruapi.Stopped as stopped:
                outcome.append(stopped.done)

    thread = threading.Thread(target=work)
    thread.start()
    thread.join()
    assert outcome and outcome[0] >= 2 * PAGE
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
