#!/usr/bin/env python3
"""The web view in a real browser: Debian's chromium, headless, driven over WebDriver
(chromium-driver and python3-selenium, installed by scripts/setup-test), against
`kelvan --headless` fed with call records by viva-sim over loopback TCP.

Once over plain HTTP and once over HTTPS with a certificate made here by openssl:
  - a page without login leads to the login page; the login form opens the session;
  - 今日话单 shows the records Bill holds, its total is the SQL sum of Bill;
  - a record that arrives shows up at the next refresh, in place (the page is not reloaded);
  - 话费查询 with "8001, 8005-8010" lists the records and sums that Bill holds for those
    callers, and its CSV download is byte for byte what `kelvan --export` writes;
  - the session cookie's flags (Secure under HTTPS only);
  - logout, then the browser's back button: the login page.
"""

import base64
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webtest_common import (ADMIN, ADMIN_PASSWORD, KELVAN, SKIP, Failure, Home, Program, Sim,  # noqa: E402
                            check, wait_for)

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError:
    webdriver = None

CHROMIUM = shutil.which("chromium")
CHROMEDRIVER = shutil.which("chromedriver")
OPENSSL = shutil.which("openssl")

# The page refreshes every ten seconds; a new record must be on it one refresh after it is
# stored. The slack covers the refresh's own request on a loaded machine.
REFRESH_S = 10
REFRESH_SLACK_S = 8

CALLERS = "8001, 8005-8010"
CALLER_SET = ["8001"] + [str(n) for n in range(8005, 8011)]


def browser(profile_dir, https):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless=new", "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--no-first-run", "--disable-quic", "--disable-gpu",
                 "--disable-dev-shm-usage", "--user-data-dir=" + profile_dir, "--window-size=1280,1600"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    if https:
        # The test's own self-signed certificate.
        options.accept_insecure_certs = True
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.set_page_load_timeout(60)
    driver.set_script_timeout(60)
    return driver


def path_of(driver):
    return urllib.parse.urlparse(driver.current_url).path


def on_login_page(driver):
    return path_of(driver) == "/login" and len(driver.find_elements(By.ID, "password")) == 1


def today_range():
    day = datetime.date.today()
    return (day.strftime("%Y-%m-%d 00:00:00"), (day + datetime.timedelta(days=1)).strftime("%Y-%m-%d 00:00:00"))


def shown_ids(driver, table):
    return [int(tr.get_attribute("data-id"))
            for tr in driver.find_elements(By.CSS_SELECTOR, "#%s tr[data-id]" % table)]


def check_today(driver, home):
    """The page as it stands against Bill up to the page's own snapshot (data-max-id)."""
    max_id = int(driver.find_element(By.ID, "snapshot").get_attribute("data-max-id"))
    start, end = today_range()
    count, cents = home.bill(
        "SELECT count(*), coalesce(sum(CAST(round(Total * 100) AS INTEGER)), 0) FROM Bill "
        "WHERE StartTime >= ? AND StartTime < ? AND ID <= ?", (start, end, max_id))[0]
    sql_sum = home.bill("SELECT round(coalesce(sum(Total), 0), 2) FROM Bill "
                        "WHERE StartTime >= ? AND StartTime < ? AND ID <= ?", (start, end, max_id))[0][0]
    check(count > 0, "Bill holds no record of today")
    shown_count = int(driver.find_element(By.ID, "total-count").text)
    shown_total = driver.find_element(By.ID, "total-amount").text
    check(shown_count == count, "今日话单 shows %d records, Bill holds %d" % (shown_count, count))
    check(shown_total == "%.2f" % sql_sum, "今日话单 total %s, SQL sum %.2f" % (shown_total, sql_sum))
    check(shown_total == "%d.%02d" % (cents // 100, cents % 100), "total against the cents' sum")
    ids = shown_ids(driver, "today-records")
    expected = [r[0] for r in home.bill(
        "SELECT ID FROM Bill WHERE StartTime >= ? AND StartTime < ? AND ID <= ? ORDER BY ID DESC LIMIT ?",
        (start, end, max_id, len(ids)))]
    check(ids and ids == expected, "today's rows, newest first: %s != %s" % (ids[:10], expected[:10]))
    # The bar chart per hour is drawn inline.
    bars = driver.find_elements(By.CSS_SELECTOR, "main svg rect")
    check(len(bars) > 0, "no bar chart on 今日话单")
    return max_id


def fetch_bytes(driver, href):
    """The bytes of a download, fetched by the page itself (its cookie, its origin)."""
    b64 = driver.execute_async_script(
        "var done = arguments[arguments.length - 1];"
        "fetch(arguments[0], {credentials: 'same-origin'})"
        "  .then(function(r){ return r.arrayBuffer(); })"
        "  .then(function(b){ var s = ''; new Uint8Array(b).forEach(function(x){ s += String.fromCharCode(x); });"
        "                     done(btoa(s)); })"
        "  .catch(function(e){ done('ERROR ' + e); });", href)
    check(not b64.startswith("ERROR"), "download failed: " + b64)
    return base64.b64decode(b64)


def check_charges(driver, program, home, base):
    driver.get(base + "/charges")
    check(path_of(driver) == "/charges", "话费查询 not shown: " + driver.current_url)
    field = driver.find_element(By.ID, "callers")
    field.clear()
    field.send_keys(CALLERS)
    check(driver.find_element(By.ID, "unpaid").is_selected(), "unpaid records are not the opening choice")
    check(not driver.find_element(By.ID, "paid").is_selected(), "paid records are chosen at the opening")
    driver.find_element(By.ID, "query").click()
    # The answer's page, not the form's (which may show the opening query's totals).
    wait_for("the per-caller totals",
             lambda: "callers=" in driver.current_url and driver.execute_script("return document.readyState") == "complete"
             and driver.find_elements(By.ID, "callers-table"), 30)

    # Per-caller totals as Bill holds them (unpaid records of today, not of accounts).
    start, end = today_range()
    marks = ",".join("?" * len(CALLER_SET))
    want = {r[0]: (r[1], "%.2f" % r[2]) for r in home.bill(
        "SELECT Caller, count(*), round(sum(Total), 2) FROM Bill WHERE StartTime >= ? AND StartTime < ? "
        "AND Paid = 0 AND Acc = '' AND Caller IN (%s) GROUP BY Caller" % marks, (start, end, *CALLER_SET))}
    check(want, "Bill holds no unpaid record of the callers %s today" % CALLERS)
    got = {}
    for tr in driver.find_elements(By.CSS_SELECTOR, "#callers-table tbody tr"):
        cells = [td.text for td in tr.find_elements(By.TAG_NAME, "td")]
        got[cells[0]] = (int(cells[1]), cells[3])
    check(got == want, "per-caller totals %s != Bill's %s" % (got, want))

    # Every record of the query, against Bill.
    driver.find_element(By.ID, "all-records").click()
    wait_for("the records",
             lambda: "all=1" in driver.current_url and driver.execute_script("return document.readyState") == "complete"
             and driver.find_elements(By.ID, "records-table"), 30)
    ids = shown_ids(driver, "records-table")
    want_ids = [r[0] for r in home.bill(
        "SELECT ID FROM Bill WHERE StartTime >= ? AND StartTime < ? AND Paid = 0 AND Acc = '' "
        "AND Caller IN (%s) ORDER BY ID" % marks, (start, end, *CALLER_SET))]
    check(ids == want_ids, "records %s != Bill's %s" % (ids, want_ids))

    # The CSV download is the program's own export of the same query.
    for what, export in (("records", "records"), ("callers", "callers")):
        href = driver.find_element(By.ID, "csv-" + what).get_attribute("href")
        downloaded = fetch_bytes(driver, href)
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "export.csv")
            r = subprocess.run([KELVAN, "--home", home.path, "--export", export, "--caller", CALLERS,
                                "--format", "csv", "--out", out], capture_output=True, timeout=120)
            check(r.returncode == 0, "kelvan --export failed: " + r.stderr.decode("utf-8", "replace"))
            with open(out, "rb") as f:
                exported = f.read()
        check(downloaded == exported, "the %s CSV differs from kelvan --export:\n%r\n%r"
              % (what, downloaded[:400], exported[:400]))
        lines = downloaded.decode("utf-8-sig").strip().splitlines()
        if what == "records":
            check(len(lines) - 1 == len(want_ids), "the CSV holds %d records, Bill %d" % (len(lines) - 1, len(want_ids)))


def make_certificate(directory):
    cert = os.path.join(directory, "web.pem")
    key = os.path.join(directory, "web.key")
    r = subprocess.run([OPENSSL, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                       capture_output=True, timeout=120)
    check(r.returncode == 0, "openssl failed: " + r.stderr.decode("utf-8", "replace"))
    return cert, key


def run(https):
    scheme = "https" if https else "http"
    print("--- %s" % scheme, flush=True)
    # 150 records at once, then one every five seconds.
    sim = Sim("--burst", "150", "--records-per-second", "0.2")
    home = Home(sim.port)
    program = None
    driver = None
    profile = tempfile.TemporaryDirectory(prefix="kelvan-chromium-")
    try:
        home.set_password(ADMIN, ADMIN_PASSWORD)
        if https:
            cert, key = make_certificate(home.path)
            home.write_web_settings(Certificate=cert, Key=key)
        program = Program(home, "--web-port", "0")
        base = program.wait_web()
        check(program.https == https, "the web view speaks %s" % base)
        wait_for("the first records", lambda: sim.done(150), 120)

        driver = browser(profile.name, https)
        # Without login: the login page.
        driver.get(base + "/today")
        check(on_login_page(driver), "/today without login: " + driver.current_url)
        driver.find_element(By.ID, "name").send_keys(ADMIN)
        driver.find_element(By.ID, "password").send_keys(ADMIN_PASSWORD)
        driver.find_element(By.ID, "login").click()
        wait_for("今日话单", lambda: path_of(driver) == "/today" and driver.find_elements(By.ID, "total-amount"), 30)
        check(driver.find_element(By.ID, "operator").text == ADMIN, "the operator's name is not shown")

        cookies = [c for c in driver.get_cookies() if c["name"] == "kelvan_session"]
        check(len(cookies) == 1, "no session cookie: %s" % driver.get_cookies())
        c = cookies[0]
        check(c.get("httpOnly") is True, "cookie not HttpOnly: %s" % c)
        check(c.get("sameSite") == "Strict", "cookie not SameSite=Strict: %s" % c)
        check(c.get("secure") is https, "cookie Secure=%s under %s" % (c.get("secure"), scheme))

        max_id = check_today(driver, home)

        # A record arriving shows up at the next refresh, in place.
        driver.execute_script("window.kelvanNotReloaded = true;")
        newest = wait_for("a new record in Bill",
                          lambda: (home.bill("SELECT max(ID) FROM Bill")[0][0] or 0) > max_id
                          and home.bill("SELECT max(ID) FROM Bill")[0][0], 60)
        stored_at = time.monotonic()
        wait_for("record %d on the page" % newest,
                 lambda: driver.find_elements(By.CSS_SELECTOR, "#today-records tr[data-id='%d']" % newest),
                 REFRESH_S + REFRESH_SLACK_S, step=0.25)
        print("record %d shown %.1f s after it was stored" % (newest, time.monotonic() - stored_at), flush=True)
        check(driver.execute_script("return window.kelvanNotReloaded === true;"), "the page was reloaded")

        # The records stop (the exchange goes away) so that page and export see the same Bill.
        sim.stop()
        time.sleep(1)
        driver.refresh()
        wait_for("今日话单", lambda: driver.find_elements(By.ID, "total-amount"), 30)
        check_today(driver, home)
        check_charges(driver, program, home, base)

        # Logout (a POST from the page's button), then back: the login page.
        driver.get(base + "/today")
        driver.find_element(By.ID, "logout").click()
        wait_for("the login page after logout", lambda: on_login_page(driver), 30)
        driver.back()
        wait_for("the login page after back", lambda: on_login_page(driver), 30)
        driver.get(base + "/charges")
        check(on_login_page(driver), "/charges after logout: " + driver.current_url)

        log = home.switch("SELECT op, zt, bezh FROM Log WHERE lb = 94")
        check(any(op == ADMIN and zt == 1 and "网页登录" in bezh for op, zt, bezh in log),
              "the web login is not in the operation log: %s" % log)
    except Exception:
        if program is not None:
            program.err.poll()
            print("kelvan's stderr:\n" + program.err.text(), file=sys.stderr)
        raise
    finally:
        if driver is not None:
            driver.quit()
        if program is not None:
            program.stop()
        sim.stop()
        profile.cleanup()
        home.cleanup()


def main():
    missing = [name for name, found in (("chromium", CHROMIUM), ("chromedriver", CHROMEDRIVER),
                                        ("python3-selenium", webdriver), ("openssl", OPENSSL)) if not found]
    if missing:
        print("SKIP: %s not installed (scripts/setup-test installs them)" % ", ".join(missing))
        return SKIP
    try:
        run(https=False)
        run(https=True)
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
