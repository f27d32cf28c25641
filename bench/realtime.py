"""Real-time priority for a harness and every program it starts, so that a
busy machine's scheduling does not swamp the figures: SCHED_FIFO at 20, as
`chrt -f 20` gives, inherited across posix_spawn and exec."""

import os

PRIORITY = 20


def take():
    """Asks for SCHED_FIFO; returns the sentence the report closes with."""
    try:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(PRIORITY))
    except (PermissionError, OSError) as error:
        return (f"At normal priority: the machine refused real-time ({error.strerror}); "
                "the figures carry its scheduling.")
    return f"At real-time priority (SCHED_FIFO {PRIORITY}, harness and programs)."
