#!/usr/bin/env python3
"""The web view of `kelvan --headless` as a process, fed by viva-sim over loopback TCP:
  - the records feed: 2,500 records fetched with after= in pages while they arrive, the
    program stopped and started again in between: each record exactly once, in ID order,
    the same as Bill holds;
  - plain HTTP on an address other than loopback is refused at start unless
    AllowPlainHttp=1;
  - `kelvan --set-password NAME`: one line from a pipe, twice on a terminal (a mismatch
    changes nothing), written to the operation log; the web login then works, and an
    operator without a stored password cannot log in.
"""

import json
import os
import pty
import select
import socket
import sqlite3
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webtest_common import (ADMIN, ADMIN_PASSWORD, KELVAN, Failure, Home, Program, Sim, check,  # noqa: E402
                            free_port, login, request, wait_for)

FEED_RECORDS = 2500


def feed_page(port, cookie, after):
    a = request(port, "GET", "/api/records?after=%d" % after, headers={"Cookie": cookie})
    check(a.status == 200, "feed answered %d: %r" % (a.status, a.body[:200]))
    check(a.header("Content-Type") == "application/json", "feed type %s" % a.header("Content-Type"))
    o = json.loads(a.body)
    return o["records"], o["next"]


def feed_across_restart():
    print("--- feed across a restart", flush=True)
    sim = Sim("--burst", str(FEED_RECORDS))
    home = Home(sim.port)
    program = None
    try:
        home.set_password(ADMIN, ADMIN_PASSWORD)
        program = Program(home, "--web-port", "0")
        program.wait_web()
        cookie = login(program.port, ADMIN, ADMIN_PASSWORD)
        check(cookie, "login failed")

        seen = []
        after = 0
        restarted = False
        pages = 0
        deadline = time.monotonic() + 240
        while True:
            check(time.monotonic() < deadline, "the feed did not deliver %d records (%d seen)"
                  % (FEED_RECORDS, len(seen)))
            records, nxt = feed_page(program.port, cookie, after)
            pages += 1
            check(len(records) <= 1000, "a page of %d records" % len(records))
            if records:
                ids = [r["ID"] for r in records]
                check(nxt == ids[-1], "next %d is not the page's last ID %d" % (nxt, ids[-1]))
                for r in records:
                    for key in ("ID", "BillID", "Caller", "Acc", "Recver", "Dest", "StartTime", "TimeLen",
                                "TShCls", "Total", "Paid"):
                        check(key in r, "record without %s: %s" % (key, r))
                seen.extend(ids)
            else:
                check(nxt == after, "an empty page moves next from %d to %d" % (after, nxt))
            after = nxt
            if not restarted and seen:
                # The program goes down in the middle of the intake and comes back; the
                # exchange sends what was not acknowledged again.
                program.stop()
                stored = home.bill("SELECT count(*) FROM Bill")[0][0]
                # Usually in the middle of the intake; on a slow machine it may have ended.
                print("restart after %d records fetched, %d stored, intake %s" % (
                    len(seen), stored, "done" if sim.done(FEED_RECORDS) else "running"), flush=True)
                program = Program(home, "--web-port", "0")
                program.wait_web()
                cookie = login(program.port, ADMIN, ADMIN_PASSWORD)
                check(cookie, "login after the restart failed")
                restarted = True
            if len(seen) >= FEED_RECORDS and sim.done(FEED_RECORDS):
                records, nxt = feed_page(program.port, cookie, after)
                check(not records and nxt == after, "records beyond the end: %s" % records[:3])
                break
            if not records:
                time.sleep(0.3)
        check(restarted, "the program was not restarted")
        stored = [r[0] for r in home.bill("SELECT ID FROM Bill ORDER BY ID")]
        check(len(stored) == FEED_RECORDS, "Bill holds %d records" % len(stored))
        check(len(set(seen)) == len(seen), "a record came twice")
        check(seen == sorted(seen), "the records did not come in ID order")
        check(seen == stored, "the feed's IDs differ from Bill's")
        print("%d records in %d calls" % (len(seen), pages), flush=True)
    finally:
        if program is not None:
            program.stop()
        sim.stop()
        home.cleanup()


def listening(port):
    s = socket.socket()
    s.settimeout(2)
    try:
        s.connect(("127.0.0.1", port))
        return True
    except OSError:
        return False
    finally:
        s.close()


def plain_http_refused():
    print("--- plain HTTP on every address", flush=True)
    sim = Sim()
    home = Home(sim.port)
    program = None
    try:
        port = free_port()
        home.write_web_settings(Port=port, Bind="0.0.0.0")
        program = Program(home)
        program.wait_link()
        m = wait_for("the refusal", lambda: program.err.find(r"AllowPlainHttp"), 30)
        line = m.string
        check("Certificate" in line and "0.0.0.0" in line, "the refusal does not say why: " + line)
        check(program.proc.poll() is None, "the program ended instead of running without its web view")
        check(not listening(port), "port %d answers although the start was refused" % port)
        program.stop()

        home.write_web_settings(Port=port, Bind="0.0.0.0", AllowPlainHttp=1)
        program = Program(home)
        wait_for("the web view", lambda: program.err.find(r"web view on http://0\.0\.0\.0:%d" % port), 60)
        check(request(port, "GET", "/login").status == 200, "no login page with AllowPlainHttp=1")
    finally:
        if program is not None:
            program.stop()
        sim.stop()
        home.cleanup()


def set_password_on_terminal(home, name, first, second):
    """kelvan --set-password on a pseudo-terminal; returns (exit code, what it wrote)."""
    master, slave = pty.openpty()
    proc = subprocess.Popen([KELVAN, "--home", home.path, "--set-password", name],
                            stdin=slave, stdout=slave, stderr=slave, close_fds=True)
    os.close(slave)
    out = b""
    answers = [first, second]

    def read_some(timeout):
        nonlocal out
        ready, _, _ = select.select([master], [], [], timeout)
        if ready:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                return False
            out += chunk
            return bool(chunk)
        return True

    deadline = time.monotonic() + 60
    prompts = 0
    while proc.poll() is None and time.monotonic() < deadline:
        read_some(0.2)
        while prompts < 2 and out.count(b"assword") > prompts:
            os.write(master, (answers[prompts] + "\n").encode("utf-8"))
            prompts += 1
    while read_some(0.2) and time.monotonic() < deadline:
        pass
    os.close(master)
    proc.wait(30)
    text = out.decode("utf-8", "replace")
    check(prompts == 2, "asked %d times on a terminal: %r" % (prompts, text))
    check(first not in text, "the password was echoed: %r" % text)
    return proc.returncode, text


def set_password_and_web_login():
    print("--- --set-password and web logins", flush=True)
    sim = Sim()
    home = Home(sim.port)
    program = None
    try:
        # A terminal asks twice; two different answers change nothing.
        code, text = set_password_on_terminal(home, ADMIN, "first-1", "second-2")
        check(code != 0 and "differ" in text, "a mismatch was accepted: %d %r" % (code, text))
        code, text = set_password_on_terminal(home, ADMIN, "term-Pass1", "term-Pass1")
        check(code == 0, "the terminal's password was refused: %r" % text)
        # One line from a pipe.
        home.set_password(ADMIN, ADMIN_PASSWORD)
        log = home.switch("SELECT count(*) FROM Log WHERE lb = 97 AND bezh LIKE '命令行设置%'")[0][0]
        check(log == 2, "the operation log holds %d password changes, not 2" % log)
        r = subprocess.run([KELVAN, "--home", home.path, "--set-password", "无此人"], input=b"x\n",
                           capture_output=True, timeout=60)
        check(r.returncode != 0, "a password was set for an unknown operator")

        program = Program(home, "--web-port", "0")
        program.wait_web()
        check(login(program.port, ADMIN, "term-Pass1") is None, "the old password still logs in")
        cookie = login(program.port, ADMIN, ADMIN_PASSWORD)
        check(cookie, "the piped password does not log in")
        check(request(program.port, "GET", "/today", headers={"Cookie": cookie}).status == 200, "no page")
        # 操作员, the desk's default login, has no password: it cannot log in on the web.
        check(login(program.port, "操作员", "") is None, "an operator without a password logged in")
        a = request(program.port, "POST", "/login", "name=%E6%93%8D%E4%BD%9C%E5%91%98&password=x",
                    {"Content-Type": "application/x-www-form-urlencoded"})
        check(a.status == 403 and "密码".encode() in a.body, "no-password login answered %d" % a.status)
    finally:
        if program is not None:
            program.stop()
        sim.stop()
        home.cleanup()


def main():
    try:
        plain_http_refused()
        set_password_and_web_login()
        feed_across_restart()
    except Failure as e:
        print("FAIL: %s" % e)
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
