#!/usr/bin/python3
"""Upload throughput of the suite's FTP client beside curl, against two servers, in one run.

Starts a throwaway pyftpdlib server and a throwaway vsftpd on 127.0.0.1,
puts a file of --mib MiB (default 1024) to each with `inet_put` and with
`curl -T`, both in active mode (`-P -`), alternating who goes first, best
and median of --runs, and prints MB/s, the ratio to curl and peak memory.
"""
import argparse
import os
import subprocess
import sys

from bench_common import pyftpd, random_file, timed, vsftpd, work_folder


def measure(args, src, folder, port, user, password, prefix):
    """Puts src `runs` times with each tool; returns {tool: (sorted seconds, peak KiB)}."""
    size = os.path.getsize(src)
    pair = [
        ("parvex", [args.inet_put, "127.0.0.1", port, user, password, src, prefix + "parvex.bin"]),
        ("curl", ["curl", "-s", "-S", "-P", "-", "-T", src,
                  f"ftp://{user}:{password}@127.0.0.1:{port}/{prefix}curl.bin"]),
    ]
    times = {"parvex": [], "curl": []}
    peak = {"parvex": 0, "curl": 0}
    for run in range(args.runs):
        # Alternate who goes first, so that neither always meets a warmer server.
        for tool, cmd in (pair if run % 2 == 0 else pair[::-1]):
            t, rss = timed(cmd)
            times[tool].append(t)
            peak[tool] = max(peak[tool], rss)
            path = os.path.join(folder, tool + ".bin")
            if os.path.getsize(path) != size:
                sys.exit(f"{tool}: incomplete upload")
            os.remove(path)
    return {tool: (sorted(times[tool]), peak[tool]) for tool in times}


def report(server, size, result):
    rate = {}
    print(f"{server}:")
    for tool, label in (("parvex", "parvex inet "), ("curl", "curl -T -P -")):
        ts, peak = result[tool]
        rate[tool] = (size / ts[0] / 1e6, size / ts[len(ts) // 2] / 1e6)
        print(f"  {label}: best {rate[tool][0]:7.1f} MB/s, median {rate[tool][1]:7.1f} MB/s, "
              f"peak RSS {peak / 1024:5.1f} MiB")
    print(f"  parvex / curl: best {rate['parvex'][0] / rate['curl'][0] * 100:.0f} %, "
          f"median {rate['parvex'][1] / rate['curl'][1] * 100:.0f} %")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--inet-put", required=True)
    ap.add_argument("--mib", type=int, default=1024)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--server", choices=("pyftpdlib", "vsftpd", "both"), default="both")
    args = ap.parse_args()
    with work_folder("inet-bench-") as work:
        src = os.path.join(work, "big.bin")
        size = random_file(src, args.mib)
        print(f"put {size / (1 << 20):.0f} MiB on 127.0.0.1, active mode, {args.runs} runs each "
              f"(goal: at least 95 % of curl, peak under 16 MiB)")
        if args.server in ("pyftpdlib", "both"):
            with pyftpd(work) as (root, port):
                report("pyftpdlib", size, measure(args, src, root, port, "parvex", "secret", ""))
        if args.server in ("vsftpd", "both"):
            with vsftpd(work) as (pub, port):
                report("vsftpd", size, measure(args, src, pub, port, "anonymous", "", "pub/"))


if __name__ == "__main__":
    main()
