"""Named checks of the package tests: each prints one line, and the test ends
with the count of those that failed."""

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def outcome():
    """Prints the summary line and returns the exit status."""
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0
