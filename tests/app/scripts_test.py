#!/usr/bin/env python3
"""The run and test commands as a new user meets them, with cmake, ctest and dpkg-query replaced by stubs
that record how they were called (nothing is built or installed).

    scripts_test.py CASE

Cases:
  help_before_build     scripts/run --help and a bad option answer at once: no package check, no build
  parallel_level        both commands build with CMAKE_BUILD_PARALLEL_LEVEL jobs, every core without it;
                        ctest runs as many tests at once
  package_sets          scripts/run asks only for what the run needs; scripts/test also for clang, vsftpd
                        and sshd
  check_makes_nothing   the orchestrator's --check-arguments (what scripts/run asks before it builds)
                        accepts folders still to be made without making them, and refuses unusable ones
"""

import os
import shutil
import subprocess
import sys
import tempfile

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TEST_ONLY = {"clang", "libclang-rt-dev", "vsftpd", "openssh-server", "libgtest-dev", "libgmock-dev"}
STUB = """#!/bin/sh
printf '%s\\n' "$0 $*" >> "{log}"
case "$0" in
  *dpkg-query) echo 'install ok installed' ;;
esac
exit 0
"""


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Stubs:
    def __init__(self, work):
        # scripts/run goes on to the orchestrator after its build; an empty build folder ends it there.
        self.no_build = ["--build", os.path.join(work, "empty-build")]
        self.bin = os.path.join(work, "bin")
        self.log = os.path.join(work, "calls.log")
        os.makedirs(self.bin)
        for name in ("cmake", "ctest", "dpkg-query", "apt-get", "sudo"):
            path = os.path.join(self.bin, name)
            with open(path, "w") as f:
                f.write(STUB.format(log=self.log))
            os.chmod(path, 0o755)

    def run(self, script, args, env=None):
        full = dict(os.environ)
        full.pop("CMAKE_BUILD_PARALLEL_LEVEL", None)
        full.pop("CTEST_PARALLEL_LEVEL", None)
        full.update(env or {})
        full["PATH"] = self.bin + os.pathsep + full["PATH"]
        if os.path.exists(self.log):
            os.remove(self.log)
        done = subprocess.run(["bash", os.path.join(SOURCE_DIR, "scripts", script)] + args, env=full,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        calls = []
        if os.path.exists(self.log):
            with open(self.log) as f:
                calls = [line.split() for line in f.read().splitlines()]
        return done, calls


def named(calls, program):
    return [c[1:] for c in calls if os.path.basename(c[0]) == program]


def parallel_of(args):
    at = args.index("--parallel") if "--parallel" in args else -1
    return args[at + 1] if at >= 0 else None




def help_before_build(stubs):
    for args in (["--help"], ["-h"], ["--data", "/tmp/x", "--help"]):
        done, calls = stubs.run("run", args)
        check(done.returncode == 0 and "--bundle-rate" in done.stdout,
              "scripts/run %s: exit code %d, stdout %r" % (" ".join(args), done.returncode, done.stdout[:300]))
        check(not calls, "scripts/run %s ran %s before answering" % (" ".join(args), calls))
    for args in (["--bogus"], ["--bundle-rate", "-3"], ["--timeout", "0"]):
        done, calls = stubs.run("run", args)
        lines = [line for line in (done.stdout + done.stderr).splitlines() if line.strip()]
        check(done.returncode == 2 and len(lines) == 1 and lines[0].startswith("demo: "),
              "scripts/run %s: exit code %d, output %s" % (" ".join(args), done.returncode, lines))
        check(not calls, "scripts/run %s ran %s before refusing" % (" ".join(args), calls))


def parallel_level(stubs):
    cores = subprocess.run(["nproc"], capture_output=True, text=True, check=True).stdout.strip()
    for env, jobs in (({"CMAKE_BUILD_PARALLEL_LEVEL": "3"}, "3"), ({}, cores)):
        done, calls = stubs.run("run", stubs.no_build, env)
        builds = [c for c in named(calls, "cmake") if "--build" in c]
        check(len(builds) == 1 and parallel_of(builds[0]) == jobs,
              "scripts/run with %s: builds %s, expected --parallel %s" % (env, builds, jobs))
        done, calls = stubs.run("test", [], env)
        check(done.returncode == 0, "scripts/test with stubs: exit code %d\n%s" % (done.returncode, done.stderr))
        builds = [c for c in named(calls, "cmake") if "--build" in c]
        tests = named(calls, "ctest")
        check(len(builds) == 1 and parallel_of(builds[0]) == jobs,
              "scripts/test with %s: builds %s, expected --parallel %s" % (env, builds, jobs))
        check(len(tests) == 1 and parallel_of(tests[0]) == jobs,
              "scripts/test with %s: ctest %s, expected --parallel %s" % (env, tests, jobs))
    done, calls = stubs.run("test", [], {"CMAKE_BUILD_PARALLEL_LEVEL": "3", "CTEST_PARALLEL_LEVEL": "2"})
    check(parallel_of(named(calls, "ctest")[0]) == "2", "CTEST_PARALLEL_LEVEL is not honoured: %s" % calls)


def asked(calls):
    return {c[-1] for c in named(calls, "dpkg-query")}


def package_sets(stubs):
    _, calls = stubs.run("run", stubs.no_build)
    run_set = asked(calls)
    check("nginx-light" in run_set and "cmake" in run_set, "scripts/run asks for %s" % sorted(run_set))
    check(not run_set & TEST_ONLY, "scripts/run asks for test-only packages: %s" % sorted(run_set & TEST_ONLY))
    _, calls = stubs.run("test", [])
    test_set = asked(calls)
    check(TEST_ONLY <= test_set and run_set <= test_set,
          "scripts/test lacks %s" % sorted((TEST_ONLY | run_set) - test_set))


def tree_of(root):
    return sorted(os.path.relpath(os.path.join(d, n), root) for d, dirs, files in os.walk(root) for n in dirs + files)


def check_makes_nothing(stubs):
    work = os.path.dirname(stubs.bin)
    a_file = os.path.join(work, "a-file")
    with open(a_file, "w") as f:
        f.write("not a folder\n")
    to_make = lambda *parts: os.path.join(work, "new", *parts)
    cases = [
        ("folders still to be made", ["--data", to_make("data"), "--log", to_make("logs", "client.log"),
                                      "--work", to_make("work"), "--record", to_make("records", "r.json")], 0),
        ("the build's default data folder and log", [], 0),
        ("data under a file", ["--data", os.path.join(a_file, "data")], 2),
        ("log under a file", ["--log", os.path.join(a_file, "deeper", "client.log")], 2),
        ("record is a folder", ["--record", work], 2),
    ]
    orchestrator = os.path.join(SOURCE_DIR, "tools", "demo", "run_demo.py")
    for name, args, expected in cases:
        before = tree_of(work)
        done = subprocess.run([sys.executable, orchestrator, "--check-arguments"] + stubs.no_build + args,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        lines = [line for line in (done.stdout + done.stderr).splitlines() if line.strip()]
        check(done.returncode == expected and (expected == 0) == (not lines) and
              all(line.startswith("demo: ") for line in lines) and len(lines) <= 1,
              "%s: exit code %d, output %s, expected %d" % (name, done.returncode, lines, expected))
        made = sorted(set(tree_of(work)) - set(before))
        check(not made, "%s: the check made %s" % (name, made))


CASES = {"help_before_build": help_before_build, "parallel_level": parallel_level, "package_sets": package_sets,
         "check_makes_nothing": check_makes_nothing}


def main(argv):
    if len(argv) != 2 or argv[1] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    work = tempfile.mkdtemp(prefix="yarv-scripts-")
    try:
        CASES[argv[1]](Stubs(work))
    except Failure as e:
        print("FAILED: %s" % e, flush=True)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
