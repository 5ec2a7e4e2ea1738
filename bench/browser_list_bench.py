#!/usr/bin/python3
"""Brovin listing a directory of 10,000 entries beside curl fetching the same listing.

A throwaway pyftpdlib server on 127.0.0.1 holds one directory with 500
subdirectories and 9,500 files of twelve types. The comparison is of whole
processes on both sides: browser_list_run started with no refreshes (process
start, the real Brovin window built and shown, login, listing until every row
is in the list and the last one painted, exit) beside `curl -s -P -
ftp://.../dir/` fetching the same listing (login, change of directory,
listing, exit) in active mode, as Brovin does; they alternate for --runs
rounds and the minimum and median are printed. A second run of Brovin per
round then times, inside the program, REFRESHES refreshes (request to the
last row painted; curl has no counterpart, so no ratio is drawn) and reads
its resident memory after the first and the last (it must not grow with
their number) and the peaks.
"""
import argparse
import os
import statistics
import sys

from bench_common import pyftpd, timed, work_folder

EXTENSIONS = ["html", "txt", "gif", "jpg", "png", "css", "js", "cgi", "pl", "zip", "pdf", "c"]


def parse(path):
    values = {}
    with open(path) as f:
        for line in f:
            key, value = line.split()
            values[key] = float(value)
    return values


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--run", required=True, help="the browser_list_run program")
    ap.add_argument("--entries", type=int, default=10000)
    ap.add_argument("--refreshes", type=int, default=20)
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    with work_folder("browser-list-bench-") as work, pyftpd(work) as (root, port):
        big = os.path.join(root, "big")
        os.mkdir(big)
        dirs = args.entries // 20
        for i in range(dirs):
            os.mkdir(os.path.join(big, f"dir{i:05d}"))
        for i in range(args.entries - dirs):
            with open(os.path.join(big, f"file{i:05d}.{EXTENSIONS[i % len(EXTENSIONS)]}"), "wb") as out:
                out.write(b"x" * (i % 700))
        whole, window, first, refresh, curl = [], [], [], [], []
        peak = {"parvex": 0, "curl": 0}
        rss = []
        out = os.path.join(work, "out")
        for run in range(args.runs):
            for tool in (("parvex", "curl") if run % 2 == 0 else ("curl", "parvex")):
                if tool == "parvex":
                    env = dict(os.environ, PARVEX_REGISTRY=os.path.join(work, f"whole{run}.db"))
                    t, kib = timed([args.run, "127.0.0.1", port, "parvex", "secret", "/big", "0"], env,
                                   stdout_path=out, timeout=600)
                    if parse(out)["rows"] != args.entries:
                        sys.exit(f"brovin showed {parse(out)['rows']:.0f} of {args.entries} rows")
                    whole.append(t)
                    peak["parvex"] = max(peak["parvex"], kib)
                    env = dict(os.environ, PARVEX_REGISTRY=os.path.join(work, f"reg{run}.db"))
                    _, kib = timed([args.run, "127.0.0.1", port, "parvex", "secret", "/big", str(args.refreshes)],
                                   env, stdout_path=out, timeout=600)
                    v = parse(out)
                    if v["rows"] != args.entries:
                        sys.exit(f"brovin showed {v['rows']:.0f} of {args.entries} rows")
                    window.append(v["window"])
                    first.append(v["first"])
                    refresh.append(v["refresh_median"])
                    rss.append((v["rss_after_first_refresh"], v["rss_after_last_refresh"], v["icons"]))
                    peak["parvex"] = max(peak["parvex"], kib, int(v["peak"]))
                else:
                    t, kib = timed(["curl", "-s", "-S", "-P", "-", f"ftp://parvex:secret@127.0.0.1:{port}/big/"],
                                   stdout_path=out, timeout=600)
                    lines = sum(1 for _ in open(out, "rb"))
                    if lines != args.entries:
                        sys.exit(f"curl listed {lines} of {args.entries} entries")
                    curl.append(t)
                    peak["curl"] = max(peak["curl"], kib)
        print(f"listing {args.entries} entries from pyftpdlib on 127.0.0.1, active mode, "
              f"{args.runs} rounds, {args.refreshes} refreshes per round")
        print("whole processes (start, login, listing, exit):")
        print(f"  brovin (window built, last row painted):        min {min(whole):6.3f} s, "
              f"median {statistics.median(whole):6.3f} s")
        print(f"  curl -s -P - ftp://.../big/:                    min {min(curl):6.3f} s, "
              f"median {statistics.median(curl):6.3f} s")
        print(f"  brovin / curl: {min(whole) / min(curl):.2f}x at the minimum, "
              f"{statistics.median(whole) / statistics.median(curl):.2f}x at the median   (goal: within 2x)")
        print("inside brovin (no peer measures these spans):")
        print(f"  window built and shown:                         min {min(window):6.3f} s, "
              f"median {statistics.median(window):6.3f} s")
        print(f"  login and first listing to last row:            min {min(first):6.3f} s, "
              f"median {statistics.median(first):6.3f} s")
        print(f"  refresh (request to last row shown):            min {min(refresh):6.3f} s, "
              f"median {statistics.median(refresh):6.3f} s")
        for i, (a, b, icons) in enumerate(rss):
            print(f"  round {i + 1}: resident after refresh 1: {a / 1024:.1f} MiB, after refresh {args.refreshes}: "
                  f"{b / 1024:.1f} MiB ({(b - a) / 1024:+.1f} MiB), {icons:.0f} icons in the list")
        print(f"  peak resident: brovin {peak['parvex'] / 1024:.1f} MiB (the whole window program), "
              f"curl {peak['curl'] / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
