#!/usr/bin/python3
"""Brovin listing a directory of 10,000 entries beside curl fetching the same listing.

A throwaway pyftpdlib server on 127.0.0.1 holds one directory with 500
subdirectories and 9,500 files of twelve types. browser_list_run opens the
real Brovin window on it and times, inside the program, the wait from the
listing request until every row is in the list and the last row is painted:
once for the first listing (login included, as in curl's run; building the
window before it is timed apart) and then for each of REFRESHES refreshes. `curl -s -P - ftp://.../dir/` fetches the same
listing (login, change of directory, listing) in active mode, as Brovin does;
its time is the whole process run. Both alternate for --runs rounds; the best
and median are printed, with the resident memory after the first and the
last refresh (it must not grow with their number) and the peaks.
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
        window, first, refresh, curl = [], [], [], []
        peak = {"parvex": 0, "curl": 0}
        rss = []
        out = os.path.join(work, "out")
        for run in range(args.runs):
            for tool in (("parvex", "curl") if run % 2 == 0 else ("curl", "parvex")):
                if tool == "parvex":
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
        print(f"  brovin window built and shown:                  best {min(window):6.3f} s, "
              f"median {statistics.median(window):6.3f} s")
        print(f"  brovin login and first listing to last row:     best {min(first):6.3f} s, "
              f"median {statistics.median(first):6.3f} s")
        print(f"  brovin refresh (request to last row shown):     best {min(refresh):6.3f} s, "
              f"median {statistics.median(refresh):6.3f} s")
        print(f"  curl -s -P - ftp://.../big/ (whole run):        best {min(curl):6.3f} s, "
              f"median {statistics.median(curl):6.3f} s")
        print(f"  brovin / curl: first listing {min(first) / min(curl):.2f}x, "
              f"refresh {min(refresh) / min(curl):.2f}x   (goal: within 2x)")
        for i, (a, b, icons) in enumerate(rss):
            print(f"  round {i + 1}: resident after refresh 1: {a / 1024:.1f} MiB, after refresh {args.refreshes}: "
                  f"{b / 1024:.1f} MiB ({(b - a) / 1024:+.1f} MiB), {icons:.0f} icons in the list")
        print(f"  peak resident: brovin {peak['parvex'] / 1024:.1f} MiB (the whole window program), "
              f"curl {peak['curl'] / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
