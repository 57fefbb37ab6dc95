"""Launch benchmark of the Linux shell: time from start to the start page's
load event, and memory (PSS summed over the program and all its engine
processes, after load), in rounds side by side with
  (a) the shell (its test build, whose start page is the local HTTPS test service),
  (b) a bare WebKitGTK window with default settings (bare_window.cpp, the floor),
  (c) Debian's chromium in --app mode,
all loading the same page from the same local service, each on a fresh
profile, in the same private mount namespace and on the same Xvfb display.

The shell starts as it does on every start but the first: its cache folder
holds what an earlier start stored there (the compiled content filter),
copied from one start before the rounds; everything else is fresh. With
--first-start it starts as on a new machine.

Beside the start figures, each shell's memory with the window kept open:
after the load it stays visible for a while (120 s; --minimised <seconds>
changes it, 0 leaves it out), its PSS is taken, then it is minimised for
as long and its PSS taken again ("visible" and "minimised", and their
ratio). The minimised figure comes later in the page's life, so any growth
of its own counts against it.

Usage (as root):
  launch_bench.py [--first-start] [--no-chromium] [--minimised <seconds>] [--against <earlier build>]
                  <velmora-desktop-e2e> [rounds]
It prints the machine's load average before and after: the figures mean
little on a busy machine. The last line reads:
  shell/bare: time X, memory Y; shell/chromium: time Z, memory W; ...
(median ratios, then the median of each round's time ratio). Each --against
runs an earlier build of the shell in the same rounds, for a change's own
gain ("<its file name>/bare: ..."). Installs chromium with apt-get when it
is missing, unless --no-chromium leaves it out.
"""

import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
import harness  # noqa: E402

URL = f"https://{harness.SERVICE_HOST}:{harness.SERVICE_PORT}/index.html"
APP_ID = "ir.corvane.velmora"  # names the shell's cache folder
PAGE = 'addEventListener("load", () => report("load-finished"));'


def build_bare(directory):
    binary = os.path.join(directory, "bare_window")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "webkit2gtk-4.1", "gtk+-3.0"],
                           check=True, capture_output=True, text=True).stdout.split()
    subprocess.run(["c++", "-O2", "-std=c++20", os.path.join(HERE, "bare_window.cpp"), "-o", binary, *flags],
                   check=True)
    return binary


def ensure_chromium():
    if shutil.which("chromium") is None:
        print("installing Debian's chromium for the comparison...", flush=True)
        subprocess.run(["apt-get", "install", "-y", "-q", "chromium"], check=True,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), stdout=subprocess.DEVNULL)
    return shutil.which("chromium")


def kept_open(process, display, seconds):
    """PSS (KiB) after `seconds` with the window visible, then after as long
    again minimised."""
    window = display.windows_of(process.pid)[0]
    time.sleep(seconds)
    visible = harness.pss_kib(harness.descendants(process.pid))
    display.x("xdotool", "windowminimize", window)
    time.sleep(seconds)
    return visible, harness.pss_kib(harness.descendants(process.pid))


def run_once(name, command, display, service, root, hosts, ca, env_extra, cache_seed=None, minimised=0):
    """Time to the load event and memory after it, the kept-open figures
    (visible and minimised PSS, or None) and the run's folder."""
    run_dir = tempfile.mkdtemp(prefix=f"{name}-", dir=root)
    home = os.path.join(run_dir, "home")
    runtime = os.path.join(run_dir, "runtime")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    if cache_seed:
        shutil.copytree(cache_seed, os.path.join(home, "cache", os.path.basename(cache_seed)))
    env = {
        "PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": runtime,
        "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(run_dir, "no-bus"),
        "NO_AT_BRIDGE": "1", "LANG": "C.UTF-8", "DISPLAY": display.name,
        "VELMORA_E2E_HOSTS": hosts, "VELMORA_E2E_CA": ca, **env_extra,
    }
    wrapper = ["unshare", "-m", "--propagation", "private", "--", "/bin/sh", "-c",
               'mount --bind "$VELMORA_E2E_HOSTS" /etc/hosts && '
               'mount --bind "$VELMORA_E2E_CA" /etc/ssl/certs/ca-certificates.crt && '
               'exec "$0" "$@"', *[part.replace("{dir}", run_dir) for part in command]]
    before = len(service.reports_of("load-finished"))
    started = time.monotonic()
    process = subprocess.Popen(wrapper, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        service.wait_report("load-finished", before + 1, timeout=60)
        elapsed = time.monotonic() - started
        time.sleep(3.0)  # let the engine settle after load
        memory = harness.pss_kib(harness.descendants(process.pid))
        open_figures = kept_open(process, display, minimised) if minimised > 0 else None
    finally:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        time.sleep(0.5)
    return elapsed, memory, open_figures, run_dir


def options(arguments):
    """(first start, with chromium, the shell, earlier builds, rounds,
    seconds visible and then minimised)."""
    first_start = "--first-start" in arguments
    with_chromium = "--no-chromium" not in arguments
    earlier = []
    rest = []
    minimised = 120
    index = 0
    while index < len(arguments):
        if arguments[index] == "--against" and index + 1 < len(arguments):
            earlier.append(os.path.abspath(arguments[index + 1]))
            index += 2
            continue
        if arguments[index] == "--minimised" and index + 1 < len(arguments):
            if not arguments[index + 1].isdigit():
                sys.exit(__doc__)
            minimised = int(arguments[index + 1])
            index += 2
            continue
        if arguments[index] not in ("--first-start", "--no-chromium"):
            rest.append(arguments[index])
        index += 1
    if len(rest) not in (1, 2) or os.geteuid() != 0:
        sys.exit(__doc__)
    rounds = int(rest[1]) if len(rest) == 2 and rest[1].isdigit() else 5
    if len(rest) == 2 and not rest[1].isdigit():
        sys.exit(__doc__)
    return first_start, with_chromium, os.path.abspath(rest[0]), earlier, rounds, minimised


def main():
    first_start, with_chromium, shell, earlier, rounds, minimised = options(sys.argv[1:])
    chromium = ensure_chromium() if with_chromium else None
    root = tempfile.mkdtemp(prefix="velmora-bench-")
    display = harness.Display()
    service = None
    try:
        certificates = os.path.join(root, "certificates")
        os.makedirs(certificates)
        ca = harness.make_certificates(certificates)
        hosts = os.path.join(root, "hosts")
        with open(hosts, "w") as out:
            out.write(f"127.0.0.1 localhost\n127.0.0.1 {harness.SERVICE_HOST}\n")
        service = harness.Service("127.0.0.1", certificates)
        service.scenario = PAGE
        programs = {
            "shell": ([shell], {}),
            "bare": ([build_bare(root), URL], {}),
        }
        for build in earlier:
            programs[os.path.basename(build)] = ([build], {})
        if chromium:
            programs["chromium"] = ([chromium, f"--app={URL}", "--user-data-dir={dir}/chromium", "--no-sandbox",
                                     "--no-first-run", "--no-default-browser-check",
                                     "--ignore-certificate-errors", "--window-size=1360,900"], {})
        shells = ["shell"] + [os.path.basename(build) for build in earlier]
        seeds = {}
        if not first_start:
            # One start of each build, not counted, leaves its cache folder
            # (an earlier build may keep none).
            for name in shells:
                _, _, _, run_dir = run_once(name, programs[name][0], display, service, root, hosts, ca, {})
                seed = os.path.join(run_dir, "home", "cache", APP_ID)
                if os.path.isdir(seed):
                    seeds[name] = seed
                elif name == "shell":
                    sys.exit(f"the shell left no cache folder {seed}")
        print("the shell starts " + ("as on a new machine" if first_start else "with its stored cache folder"))
        results = {name: [] for name in programs}
        kept = {name: [] for name in shells}  # (visible, minimised) PSS
        # Every program shares the machine with whatever else runs on it.
        print("load average before: %.2f %.2f %.2f" % os.getloadavg(), flush=True)
        for round_number in range(1, rounds + 1):
            line = []
            # A different program goes first each round, so that none always
            # meets the caches the previous run left.
            names = list(programs)
            shift = (round_number - 1) % len(names)
            for name in names[shift:] + names[:shift]:
                command, env_extra = programs[name]
                elapsed, memory, open_figures, _ = run_once(
                    name, command, display, service, root, hosts, ca, env_extra, seeds.get(name),
                    minimised if name in shells else 0)
                results[name].append((elapsed, memory))
                line.append(f"{name} {elapsed * 1000:.0f} ms {memory / 1024:.1f} MiB")
                if open_figures:
                    kept[name].append(open_figures)
                    line.append(f"{name} after {minimised} s visible {open_figures[0] / 1024:.1f} MiB, "
                                f"then minimised {open_figures[1] / 1024:.1f} MiB")
            print(f"round {round_number}: " + "; ".join(line), flush=True)
        median = {name: (statistics.median(t for t, _ in runs), statistics.median(m for _, m in runs))
                  for name, runs in results.items()}
        for name, (elapsed, memory) in median.items():
            print(f"median {name}: {elapsed * 1000:.0f} ms, {memory / 1024:.1f} MiB PSS")
            if kept.get(name):
                visible = statistics.median(v for v, _ in kept[name])
                hidden = statistics.median(m for _, m in kept[name])
                print(f"median {name} kept open: visible {visible / 1024:.1f} MiB, minimised {minimised} s "
                      f"{hidden / 1024:.1f} MiB PSS (minimised/visible {hidden / visible:.3f})")
        print("load average after: %.2f %.2f %.2f" % os.getloadavg())
        b = median["bare"]
        for name in shells:
            s = median[name]
            line = f"{name}/bare: time {s[0] / b[0]:.3f}, memory {s[1] / b[1]:.3f}"
            if "chromium" in median:
                c = median["chromium"]
                line += f"; {name}/chromium: time {s[0] / c[0]:.3f}, memory {s[1] / c[1]:.3f}"
            # Each round's own ratio too: steadier on a machine whose load
            # changes from round to round.
            paired = statistics.median(run[0] / bare_run[0] for run, bare_run in zip(results[name], results["bare"]))
            print(line + f"; median of each round's time ratio to bare {paired:.3f}")
    finally:
        if service:
            service.stop()
        display.stop()
        shutil.rmtree(root, True)


if __name__ == "__main__":
    main()
