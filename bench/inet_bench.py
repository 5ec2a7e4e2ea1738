#!/usr/bin/python3
"""Upload throughput of the suite's FTP client beside curl, same server, same run.

Starts a throwaway pyftpdlib server on 127.0.0.1, puts a file of --mib MiB
(default 1024) with `inet_put` and with `curl -T` in active mode (`-P -`),
alternating, best of --runs, and prints MB/s, the ratio and peak memory.
"""
import argparse
import os
import sys

from bench_common import pyftpd, timed, work_folder


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--inet-put", required=True)
    ap.add_argument("--mib", type=int, default=1024)
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    with work_folder("inet-bench-") as work, pyftpd(work) as (root, port):
        src = os.path.join(work, "big.bin")
        with open(src, "wb") as f:
            block = os.urandom(1 << 20)
            for _ in range(args.mib):
                f.write(block)
        size = os.path.getsize(src)
        times = {"parvex": [], "curl": []}
        peak = {"parvex": 0, "curl": 0}
        for run in range(args.runs):
            pair = [
                ("parvex", [args.inet_put, "127.0.0.1", port, "parvex", "secret", src, "parvex.bin"]),
                ("curl", ["curl", "-s", "-S", "-P", "-", "-T", src, f"ftp://parvex:secret@127.0.0.1:{port}/curl.bin"]),
            ]
            # Alternate who goes first, so that neither always meets a warmer server.
            for tool, cmd in (pair if run % 2 == 0 else pair[::-1]):
                ("parvex", [args.inet_put, "127.0.0.1", port, "parvex", "secret", src, "parvex.bin"]),
                ("curl", ["curl", "-s", "-S", "-P", "-", "-T", src, f"ftp://parvex:secret@127.0.0.1:{port}/curl.bin"]),
                t, rss = timed(cmd)
                times[tool].append(t)
                peak[tool] = max(peak[tool], rss)
                for name in ("parvex.bin", "curl.bin"):
                    path = os.path.join(root, name)
                    if os.path.exists(path):
                        if os.path.getsize(path) != size:
                            sys.exit(f"{tool}: incomplete upload")
                        os.remove(path)
        print(f"put {size / (1 << 20):.0f} MiB to pyftpdlib on 127.0.0.1, active mode, {args.runs} runs each")
        rate = {}
        for tool, label in (("parvex", "parvex inet "), ("curl", "curl -T -P -")):
            ts = sorted(times[tool])
            rate[tool] = (size / ts[0] / 1e6, size / ts[len(ts) // 2] / 1e6)
            print(f"  {label}: best {rate[tool][0]:7.1f} MB/s, median {rate[tool][1]:7.1f} MB/s, "
                  f"peak RSS {peak[tool] / 1024:5.1f} MiB")
        print(f"  parvex / curl: best {rate['parvex'][0] / rate['curl'][0] * 100:.0f} %, "
              f"median {rate['parvex'][1] / rate['curl'][1] * 100:.0f} %   (goal: at least 95 %, peak under 16 MiB)")


if __name__ == "__main__":
    main()
