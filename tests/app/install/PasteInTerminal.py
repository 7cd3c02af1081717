#!/usr/bin/env python3
"""Pastes text into an interactive shell on a pseudo-terminal, as a terminal
without bracketed paste hands it on, and types a password when asked.

  PasteInTerminal.py SHELL TRANSCRIPT STEP...

SHELL is run interactively (dash -i, bash -i without start-up files) with
the environment given. Each STEP is one of:

  paste:FILE     the file's text, in one piece, once the shell waits at its
                 prompt
  type:PROMPT    once PROMPT has shown after the last paste: waits until the
                 terminal echoes no more (a person reads the prompt first),
                 then types $PASTE_PASSWORD and Enter

The shell then gets "exit". Everything the terminal showed goes to
TRANSCRIPT. Exits 0 when the shell ended, 1 when it hung.
"""

import os
import pty
import re
import select
import sys
import termios
import time

MARKER = "paste-ready$ "
STEP_SECONDS = 300


def main():
    shell, transcript_path, steps = sys.argv[1], sys.argv[2], sys.argv[3:]
    args = {"dash": ["dash", "-i"], "bash": ["bash", "--norc", "--noprofile", "-i"]}[shell]
    env = dict(os.environ, PS1=MARKER, PS2="> ")
    pid, master = pty.fork()
    if pid == 0:
        os.execvpe(args[0], args, env)
    shown = bytearray()
    last_output = [time.monotonic()]

    def pump(seconds):
        ready, _, _ = select.select([master], [], [], seconds)
        if not ready:
            return True
        try:
            data = os.read(master, 65536)
        except OSError:
            return False
        if not data:
            return False
        shown.extend(data)
        last_output[0] = time.monotonic()
        return True

    def wait_for(condition, what):
        end = time.monotonic() + STEP_SECONDS
        while not condition():
            if time.monotonic() > end or not pump(0.05):
                finish()
                sys.exit("no %s within %d s" % (what, STEP_SECONDS))

    def write(data):
        os.write(master, data)
        last_output[0] = time.monotonic()

    def idle():
        # The shell itself holds the terminal, has shown its prompt last,
        # and has said nothing for a moment since the last input.
        try:
            foreground = os.tcgetpgrp(master)
        except OSError:
            return False
        return (foreground == pid and shown.rstrip().endswith(MARKER.rstrip().encode())
                and time.monotonic() - last_output[0] > 1.0)

    def echoing():
        return bool(termios.tcgetattr(master)[3] & termios.ECHO)

    def finish():
        with open(transcript_path, "wb") as f:
            f.write(bytes(shown))

    since = 0
    for step in steps:
        kind, _, value = step.partition(":")
        if kind == "paste":
            wait_for(idle, "prompt before " + value)
            since = len(shown)
            with open(value, "rb") as f:
                write(f.read())
        elif kind == "type":
            # The prompt as printed, at the start of a line, not the echo
            # of the command that prints it.
            prompt = re.compile(rb"[\r\n]" + re.escape(value.encode()))
            wait_for(lambda: prompt.search(bytes(shown[since:])), "prompt " + repr(value))
            # A person takes a moment to type; a terminal that still echoes
            # after that echoes the password too.
            end = time.monotonic() + 5
            while echoing() and time.monotonic() < end:
                pump(0.05)
            write(os.environ["PASTE_PASSWORD"].encode() + b"\n")
        else:
            sys.exit("unknown step " + step)
    wait_for(idle, "prompt at the end")
    write(b"exit\n")
    end = time.monotonic() + STEP_SECONDS
    while pump(0.1) and time.monotonic() < end:
        pass
    finish()
    _, status = os.waitpid(pid, 0)
    return 0 if os.WIFEXITED(status) else 1


if __name__ == "__main__":
    sys.exit(main())
