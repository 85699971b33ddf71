#!/usr/bin/env python3
"""The web pages of a file area opened from file:// in a real headless Chromium: every
picture loads, the table lists every archive (hostile names shown as text), the filter box
narrows the rows, the links reach the archives, nothing is logged to the console; a second
run leaves unchanged archives' files alone, and a large directory is split into pages.

    web_page_test.py QUARROW_CLI

Exits 77 (skipped) only when chromium, chromedriver or selenium is missing."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import zipfile

SKIP = 77


def skip(why):
    print("SKIP: " + why + " (scripts/deps.sh installs chromium, chromium-driver, python3-selenium)")
    sys.exit(SKIP)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError:
    skip("python3-selenium is not installed")
CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
DRIVER = shutil.which("chromedriver")
if not CHROMIUM:
    skip("chromium is not installed")
if not DRIVER:
    skip("chromedriver is not installed")

CLI = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED: " + what)


def make_zip(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)


def publish(config, area, out):
    result = subprocess.run([CLI, "--config-dir", config, "html", "--out", out, area],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    return result.returncode, result.stdout.decode("utf-8", "replace") + result.stderr.decode("utf-8", "replace")


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for arg in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile, "--window-size=1400,1000"):
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(DRIVER), options=options)


def wait_for(driver, script, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        if driver.execute_script(script):
            return True
        time.sleep(0.05)
    return False


def visible_rows(driver):
    return driver.execute_script(
        "return Array.prototype.filter.call(document.querySelectorAll('#files tbody tr'),"
        " function (r) { return !r.hidden && r.offsetParent !== null; }).length;")


def mtimes(folder):
    found = {}
    for root, _, files in os.walk(folder):
        for f in files:
            p = os.path.join(root, f)
            found[os.path.relpath(p, folder)] = os.stat(p).st_mtime_ns
    return found


HOSTILE = "<img src=x onerror=alert(1)>&\"'.zip"
DIZ_ART = (b"\xdb\xdb\xb2\xb1\xb0 ACME TOOLS \xb0\xb1\xb2\xdb\xdb\r\n"
           b"  Super tool v1.0 - the best\r\n  disk cleaner \x81ber alles\r\n")
NFO = b"\xc9" + b"\xcd" * 40 + b"\xbb\r\n\xba  ACME RELEASE  \xba\r\n\xc8" + b"\xcd" * 40 + b"\xbc\r\n"


def main():
    tmp = tempfile.mkdtemp(prefix="quarrow-web-")
    driver = None
    try:
        config = os.path.join(tmp, "cfg")
        area = os.path.join(tmp, "area")
        out = os.path.join(tmp, "web")
        os.makedirs(config)
        os.makedirs(os.path.join(area, "games & more"))
        make_zip(os.path.join(area, "TOOL10.ZIP"), [("FILE_ID.DIZ", DIZ_ART), ("acme.nfo", NFO)])
        make_zip(os.path.join(area, HOSTILE), [("file_id.diz", b"<script>window.injected=1</script> zebra\r\n")])
        make_zip(os.path.join(area, "plain.zip"), [("readme.txt", b"no description")])
        with open(os.path.join(area, "broken.zip"), "wb") as f:
            f.write(b"PK\x03\x04 not an archive at all")
        make_zip(os.path.join(area, "games & more", "game #1 100%.zip"), [("file_id.diz", b"A maze game\r\n")])
        top = ["TOOL10.ZIP", HOSTILE, "plain.zip", "broken.zip"]

        code, log = publish(config, area, out)
        check(code == 1, "html exits 1 when an archive is bad (got %d)\n%s" % (code, log))
        check(os.path.isfile(os.path.join(out, "index.html")), "index.html is written")
        check(os.path.isfile(os.path.join(out, "games & more", "index.html")), "a page for the subdirectory")

        driver = browser(os.path.join(tmp, "profile"))
        driver.get("file://" + urllib.parse.quote(os.path.join(out, "index.html")))
        check(wait_for(driver, "return document.readyState === 'complete' && Array.prototype.every.call("
                               "document.images, function (i) { return i.complete; });"), "the page loads")
        names = driver.execute_script(
            "return Array.prototype.map.call(document.querySelectorAll('#files tbody td.name a'),"
            " function (a) { return a.textContent; });")
        check(sorted(names) == sorted(top), "the table lists every archive: %r" % names)
        images = driver.execute_script(
            "return Array.prototype.map.call(document.images, function (i) {"
            " return [i.getAttribute('src'), i.naturalWidth, i.alt]; });")
        check(len(images) == 3, "pictures of two descriptions and one NFO: %r" % images)
        for src, width, _ in images:
            check(width > 0, "the picture %s loads (natural width %d)" % (src, width))
        thumbs = driver.execute_script(
            "return Array.prototype.map.call(document.querySelectorAll('td.nfo a'), function (a) {"
            " var i = a.querySelector('img'); return [a.getAttribute('href'), i.getAttribute('src'),"
            " i.naturalHeight]; });")
        check(len(thumbs) == 1 and thumbs[0][0].endswith(".nfo.png") and thumbs[0][1].endswith(".nfo-top.png"),
              "the NFO's thumbnail opens its whole picture: %r" % thumbs)
        alts = [alt for _, _, alt in images]
        check(any("Super tool v1.0" in a for a in alts), "a description's text is its picture's alt text")
        check(not driver.execute_script("return window.injected === 1;"), "a description's script never runs")
        check(driver.execute_script("return document.querySelectorAll('td img[src=x]').length;") == 0,
              "a name's markup is shown as text")
        check("zebra" in driver.execute_script("return document.body.textContent;"),
              "the description's text is in the page for the browser's search")
        verdicts = driver.execute_script(
            "var v = {}; document.querySelectorAll('#files tbody tr').forEach(function (r) {"
            " v[r.querySelector('td.name').textContent] = r.querySelector('td.verdict').textContent; }); return v;")
        check(verdicts.get("broken.zip") == "bad" and verdicts.get("TOOL10.ZIP") == "good",
              "each archive's test verdict: %r" % verdicts)
        for href in driver.execute_script(
                "return Array.prototype.map.call(document.querySelectorAll('#files a'),"
                " function (a) { return a.href; });"):
            path = urllib.parse.unquote(urllib.parse.urlparse(href).path)
            check(os.path.isfile(path), "the link %s reaches a file" % href)

        box = driver.find_element(By.ID, "filter")
        check(visible_rows(driver) == 4, "every row shows before filtering")
        box.send_keys("acme")
        check(wait_for(driver, "return document.getElementById('shown').textContent === '1';"),
              "the filter narrows the rows to one")
        check(visible_rows(driver) == 1, "one row is left in view (%d)" % visible_rows(driver))
        box.clear()
        box.send_keys("BAD")
        check(wait_for(driver, "return document.getElementById('shown').textContent === '1';"),
              "the filter finds the bad archive by its verdict")
        box.clear()
        box.send_keys("nothing-matches-this")
        check(wait_for(driver, "return document.getElementById('shown').textContent === '0';")
              and visible_rows(driver) == 0, "a filter that matches nothing leaves no row")

        driver.find_element(By.CSS_SELECTOR, "a.dir").click()
        check(wait_for(driver, "return document.readyState === 'complete' && document.images.length === 1"
                               " && document.images[0].naturalWidth > 0;"),
              "the subdirectory's page and its picture load")
        errors = [e for e in driver.get_log("browser") if e.get("level") == "SEVERE"]
        check(not errors, "no errors on the console: %r" % errors)
        driver.quit()
        driver = None

        # Nothing changed: nothing is written again. One archive changed: its files only.
        before = mtimes(out)
        time.sleep(1.1)
        publish(config, area, out)
        check(mtimes(out) == before, "a second run over an unchanged area rewrites no file")
        make_zip(os.path.join(area, "TOOL10.ZIP"), [("FILE_ID.DIZ", b"A new description\r\n")])
        publish(config, area, out)
        after = mtimes(out)
        changed = sorted(k for k in after if after[k] != before.get(k))
        check(changed == [".quarrow-pages.json", os.path.join("img", "TOOL10.ZIP.diz.png"), "index.html"],
              "a changed archive rewrites its own files and its page only: %r" % changed)
        check(not os.path.exists(os.path.join(out, "img", "TOOL10.ZIP.nfo.png"))
              and not os.path.exists(os.path.join(out, "img", "TOOL10.ZIP.nfo-top.png")),
              "the pictures of an NFO no longer there are removed")

        # 501 archives: two pages, the second holding one.
        big = os.path.join(tmp, "big")
        os.makedirs(big)
        for i in range(501):
            make_zip(os.path.join(big, "r%04d.zip" % i), [("a.txt", b"x")])
        bigout = os.path.join(tmp, "bigweb")
        publish(config, big, bigout)
        driver = browser(os.path.join(tmp, "profile2"))
        driver.get("file://" + os.path.join(bigout, "index.html"))
        check(wait_for(driver, "return document.querySelectorAll('#files tbody tr').length === 500;"),
              "the first page holds 500 rows")
        driver.find_element(By.LINK_TEXT, "2").click()
        check(wait_for(driver, "return document.querySelectorAll('#files tbody tr').length === 1;"),
              "the second page holds the last archive")
        errors = [e for e in driver.get_log("browser") if e.get("level") == "SEVERE"]
        check(not errors, "no errors on the console of the pages: %r" % errors)
    finally:
        if driver:
            driver.quit()
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
