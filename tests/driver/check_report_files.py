#!/usr/bin/env python3
"""Runs quor_driver with --junit and --json over the driver fixture and over
quor_test, and checks both files with real parsers (xml.etree, json)."""
import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

driver, fixture, quor_test, out_dir = sys.argv[1:5]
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
status, root, report = run(fixture, "fixture", "-j3", "--timeout", "1")
check(status == 3, f"fixture run exits 3, not {status}")
check(root.tag == "testsuites", "root is <testsuites>")
suites = root.findall("testsuite")
check(len(suites) == 1, "one <testsuite>")
cases = suites[0].findall("testcase")
names = [c.get("name") for c in cases]
check(names[:3] == ["passes", "fails one check", "skips"], f"registry order: {names[:3]}")
check(len(cases) == 13, f"13 testcases, not {len(cases)}")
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
check(only_child("hangs", "error").get("type") == "timed out", "hang timed out")
check("exited with status 3" in only_child("exits with status 3", "error").get("message"), "exit status")
check(only_child("writes to stdout", "error").get("type") == "protocol error", "stdout bytes break the protocol")
warn = only_child('warns & passes <"quoted">', "system-err")
check("a warning from a passing case" in (warn.text or ""), "a passing case's standard error")
flood = only_child("floods stderr", "system-err").text or ""
expected_flood = "".join(f"flood {i:09d}\n" for i in range(131072))
check(flood == expected_flood, "every flooded line arrives, in order, nothing else")
check(by_name["γ(π/2) = v ⟂ p"] is not None, "UTF-8 name")
for attr, want in (("tests", 13), ("failures", 3), ("errors", 5), ("skipped", 1)):
    check(suites[0].get(attr) == str(want), f"testsuite {attr}={suites[0].get(attr)}, expected {want}")

results = report["results"]
check([r["index"] for r in results] == list(range(13)), "JSON results in registry order")
outcomes = [r["outcome"] for r in results]
check(outcomes == ["passed", "failed", "skipped", "leaked", "logged errors", "crashed", "crashed", "timed out",
                   "passed", "crashed", "protocol error", "passed", "passed"], f"JSON outcomes {outcomes}")
check(results[3]["leak"] and results[3]["errors_logged"] == 2, "JSON flags")
check(results[8]["stderr"] == expected_flood, "JSON carries the flood")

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
