#!/usr/bin/env python3
"""Runs quor_driver with --junit and --json over the driver fixture and over
quor_test, and checks both files with real parsers (xml.etree, json)."""
import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

driver, fixture, quor_test, fake_server, out_dir = sys.argv[1:6]
os.makedirs(out_dir, exist_ok=True)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run(program, tag, *options):
    junit = os.path.join(out_dir, tag + ".xml")
    js = os.path.join(out_dir, tag + ".json")
    done = subprocess.run([driver, "--junit", junit, "--json", js, *options, "--", program],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
    return done.returncode, ET.parse(junit).getroot(), json.load(open(js, encoding="utf-8"))


# The fixture: one case of every outcome; a protocol error makes the status 3.
# The hang runs apart with a short timeout, which on a loaded machine could
# cut short a crash whose trace is being symbolised.
status, root, report = run(fixture, "fixture", "-j3", "--exclude", "*hangs")
check(status == 3, f"fixture run exits 3, not {status}")
check(root.tag == "testsuites", "root is <testsuites>")
suites = root.findall("testsuite")
check(len(suites) == 1, "one <testsuite>")
cases = suites[0].findall("testcase")
names = [c.get("name") for c in cases]
check(names[:3] == ["passes", "fails one check", "skips"], f"registry order: {names[:3]}")
check(len(cases) == 12, f"12 testcases, not {len(cases)}")
check(all(c.get("classname") == "fixture" for c in cases), "classname is the module")
check(all(float(c.get("time")) >= 0 for c in cases), "every testcase has a time")
by_name = {c.get("name"): c for c in cases}


def only_child(case_name, element):
    found = by_name[case_name].findall(element)
    check(len(found) == 1, f"{case_name}: one <{element}>")
    return found[0] if found else ET.Element(element)


fail = only_child("fails one check", "failure")
check(fail.get("type") == "failed", "failure type")
check("not within absolute tolerance" in (fail.text or ""), "failure text is the case's standard error")
check(only_child("leaks two allocations", "failure").get("type") == "leaked", "leak is a failure")
check(only_child("logs two errors", "failure").get("message") == "logged errors: 2 errors logged", "logged errors")
only_child("skips", "skipped")
panic = only_child("panics", "error")
check(panic.get("type") == "crashed" and "SIGABRT" in panic.get("message"), f"panic: {panic.attrib}")
check("panic: fixture panic on purpose" in (panic.text or ""), "panic message captured")
check("about to panic" in (panic.text or ""), "log line before the panic captured")
segv = only_child("segfaults", "error")
check("Segmentation fault at address 0x" in (segv.text or ""), "segfault message captured")
check("killed by signal 11 (SIGSEGV)" in segv.get("message"), f"the segfault's own signal: {segv.attrib}")
check("exited with status 3" in only_child("exits with status 3", "error").get("message"), "exit status")
check(only_child("writes to stdout", "error").get("type") == "protocol error", "stdout bytes break the protocol")
warn = only_child('warns & passes <"quoted">', "system-err")
check("a warning from a passing case" in (warn.text or ""), "a passing case's standard error")
flood = only_child("floods stderr", "system-err").text or ""
# The last 64 KiB (the default --stderr-tail) of the flood's 2 MiB, after a
# note of what was cut.
kept_flood = "".join(f"flood {i:09d}\n" for i in range(131072 - 4096, 131072))
check(flood == "[2031616 earlier bytes of standard error not kept]\n" + kept_flood,
      "the flood's last lines arrive whole, in order, after the note")
check(by_name["γ(π/2) = v ⟂ p"] is not None, "UTF-8 name")
for attr, want in (("tests", 12), ("failures", 3), ("errors", 4), ("skipped", 1)):
    check(suites[0].get(attr) == str(want), f"testsuite {attr}={suites[0].get(attr)}, expected {want}")

results = report["results"]
check([r["index"] for r in results] == [i for i in range(13) if i != 7], "JSON results in registry order")
outcomes = [r["outcome"] for r in results]
check(outcomes == ["passed", "failed", "skipped", "leaked", "logged errors", "crashed", "crashed",
                   "passed", "crashed", "protocol error", "passed", "passed"], f"JSON outcomes {outcomes}")
check(results[3]["leak"] and results[3]["errors_logged"] == 2, "JSON flags")
check([r["signal"] for r in results[5:7]] == [6, 11], "JSON signals of the panic and the segfault")
check(results[7]["stderr"] == kept_flood and results[7]["stderr_dropped"] == 2031616, "JSON carries the flood's tail")

# A hang times out whatever the machine's load.
status, root, report = run(fixture, "hang", "--case", "fixture.test.hangs", "--timeout", "0.5")
check(status == 1, f"hang run exits 1, not {status}")
hang = root.find("testsuite").find("testcase")
check(hang is not None and hang.find("error").get("type") == "timed out", "hang timed out")

# A program that does not start: both reports are valid, with no case and
# the reason, instead of empty files.
status, root, report = run("/nonexistent/server", "not_started")
check(status == 3, f"a program that does not start exits 3, not {status}")
suite = root.find("testsuite")
check(suite.get("tests") == "0" and suite.findall("testcase") == [], "no testcase")
stopped = suite.find("properties/property[@name='run_stopped']")
check(stopped is not None and "cannot start /nonexistent/server" in stopped.get("value"), "JUnit says why")
check(report["results"] == [] and "cannot start" in report["error"], f"JSON says why: {report['error']}")

# --fail-fast: the cases that never ran are in the JUnit, skipped, with the reason.
status, root, report = run(fixture, "fail_fast", "-j1", "--fail-fast")
cases = root.find("testsuite").findall("testcase")
check(len(cases) == 13, f"fail-fast: 13 testcases, not {len(cases)}")
not_run = [c for c in cases if c.find("skipped") is not None and
           c.find("skipped").get("message") == "not run: stopped after the first bad result (--fail-fast)"]
check(len(not_run) == 11, f"fail-fast: 11 skipped as not run, not {len(not_run)}")
check(root.find("testsuite").get("skipped") == "11", "fail-fast: skipped count")
check(by_name["skips"].find("skipped").get("message") == "the case skipped itself", "a skip says why")

# Sharding: the shards' reports together hold every selected case once.
def junit_names(path):
    return [(c.get("classname"), c.get("name")) for c in ET.parse(path).getroot().iter("testcase")]


def run_shard(count, index, *options, env=None):
    junit = os.path.join(out_dir, f"shard_{count}_{index}.xml")
    args = [driver, "--junit", junit, *options]
    if env is None:
        args += ["--shard-count", str(count), "--shard-index", str(index)]
    done = subprocess.run([*args, "--", quor_test], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          timeout=120, env=None if env is None else {**os.environ, **env})
    check(done.returncode == 0, f"shard {index} of {count} exits {done.returncode}")
    return junit_names(junit)


everything = sorted(run_shard(1, 0, "--exclude", "no such case"))
check(len(everything) == 50, f"one shard holds all 50 cases, not {len(everything)}")
for count in (2, 3, 7):
    shards = [run_shard(count, index, "-j1") for index in range(count)]
    check(sorted(sum(shards, [])) == everything, f"{count} shards hold every case exactly once")
    check(max(map(len, shards)) - min(map(len, shards)) <= 1, f"{count} shards of even size")
# The same partition from the variables a test runner sets.
check(run_shard(3, 1, env={"TEST_TOTAL_SHARDS": "3", "TEST_SHARD_INDEX": "1"}) ==
      run_shard(3, 1), "TEST_TOTAL_SHARDS, TEST_SHARD_INDEX")
check(run_shard(3, 1, env={"CI_NODE_TOTAL": "3", "CI_NODE_INDEX": "2"}) == run_shard(3, 1),
      "CI_NODE_TOTAL, CI_NODE_INDEX (from 1)")

# Memory does not grow with the results: 40 results of a server that writes
# 8 MiB of standard error in each case take under 3 times the peak memory of
# one (each result kept the 8 MiB once, 40 times as much).
# A sanitizer build keeps freed memory in quarantine, which would count here.
def peak_kib(repeat):
    env = {**os.environ, "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=0"}
    program = subprocess.Popen([driver, "--repeat", str(repeat), "-j2", "--case", "fake.test.a",
                                "--junit", os.path.join(out_dir, "chatty.xml"),
                                "--json", os.path.join(out_dir, "chatty.json"), "--", fake_server, "chatty", "8"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(program.pid, 0)
    check(os.waitstatus_to_exitcode(status) == 0, f"chatty server, --repeat {repeat}: exit status {status}")
    return usage.ru_maxrss


one, forty = peak_kib(1), peak_kib(40)
check(forty < 3 * one, f"peak memory of 40 results {forty} KiB, of one {one} KiB")

# quor_test: every case passes, twice each.
status, root, report = run(quor_test, "quor_test", "-j2", "--repeat", "2")
check(status == 0, f"quor_test run exits 0, not {status}")
cases = root.find("testsuite").findall("testcase")
check(len(cases) == 100, f"100 testcases, not {len(cases)}")
check(cases[0].get("classname") == "quor_physics" and cases[0].get("name").endswith(" #1"), "repetition names")
check(all(len(c) == 0 for c in cases), "no failure, error or skip")
check(len(report["results"]) == 100 and all(r["outcome"] == "passed" for r in report["results"]), "JSON passes")

for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
