#!/usr/bin/python3
"""Brovin's upload and download walks beside lftp's mirror -R and mirror (and wget -r) on a tree of small files.

100 x --per-leaf files (2,000 by default) of 1-4 KiB in 110 folders go up to a
throwaway pyftpdlib server on 127.0.0.1 through the browser's upload walk (the
same code a drop on the list runs) and through `lftp mirror -R --no-perms`,
then come back down through its download walk, `lftp mirror --no-perms` and
`wget -r`, all in active mode, as whole processes, the order rotating each
round; every copy is compared file by file (size and content), and the
minimum and median of --runs rounds are printed side by side. A last run of
each against a logged server on a small tree counts the commands each sent,
so that the output says what lftp still does more.

Earlier copies are set aside, not deleted, while the rounds run: deleting
thousands of files makes the next thousands of creates slower on a file
system without a journal, which would charge one tool for another's cleanup.
"""
import argparse
import os
import shutil

from bench_common import (check_tree, describe_difference, files_of, min_median, pyftpd, ratios, set_aside, settle,
                          six_file_tree, small_site, timed, transcript_difference, work_folder)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--run", required=True, help="the browser_tree_run program")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--per-leaf", type=int, default=20, help="files in each of the 100 leaf folders")
    args = ap.parse_args()
    have_wget = shutil.which("wget") is not None
    with work_folder("browser-tree-bench-") as work:
        tree = os.path.join(work, "site")
        n = small_site(tree, args.per_leaf)
        expected = files_of(tree)
        graveyard = os.path.join(work, "old")

        def up(tool, port, src):
            if tool == "parvex":
                return [args.run, "127.0.0.1", port, "parvex", "secret", "up", src]
            return ["lftp", "-u", "parvex,secret", "-p", port, "-e",
                    f"set ftp:passive-mode off; mirror -R --no-perms {src} /site; quit", "127.0.0.1"]

        def down(tool, port, dl):
            if tool == "parvex":
                return [args.run, "127.0.0.1", port, "parvex", "secret", "down", "site", dl]
            if tool == "lftp":
                return ["lftp", "-u", "parvex,secret", "-p", port, "-e",
                        f"set ftp:passive-mode off; mirror --no-perms /site {dl}/site; quit", "127.0.0.1"]
            return ["wget", "-q", "-r", "-nH", "--no-passive-ftp", "-P", dl,
                    f"ftp://parvex:secret@127.0.0.1:{port}/site/"]

        up_t = {"parvex": [], "lftp": []}
        down_tools = ["parvex", "lftp"] + (["wget"] if have_wget else [])
        down_t = {t: [] for t in down_tools}
        with pyftpd(work) as (root, port):
            for run in range(args.runs):
                order = ("parvex", "lftp") if run % 2 == 0 else ("lftp", "parvex")
                for tool in order:
                    set_aside(os.path.join(root, "site"), os.path.join(root, "..", "old-remote"))
                    env = dict(os.environ, PARVEX_REGISTRY=os.path.join(work, f"up-{tool}{run}.db"))
                    settle()
                    t, _ = timed(up(tool, port, tree), env, timeout=600)
                    check_tree(tool, "upload", files_of(os.path.join(root, "site")), expected)
                    up_t[tool].append(t)
                k = run % len(down_tools)
                for tool in down_tools[k:] + down_tools[:k]:
                    dl = os.path.join(work, f"dl-{tool}-{run}")
                    os.mkdir(dl)
                    env = dict(os.environ, PARVEX_REGISTRY=os.path.join(work, f"down-{tool}{run}.db"))
                    settle()
                    t, _ = timed(down(tool, port, dl), env, timeout=600)
                    check_tree(tool, "download", files_of(os.path.join(dl, "site")), expected)
                    set_aside(dl, graveyard)
                    down_t[tool].append(t)
        # What each sends, on a tree of 6 files in 3 folders.
        small = six_file_tree(work)
        upc = transcript_difference(work, [(t, lambda p, _, t=t: up(t, p, small), lambda root: None)
                                           for t in ("parvex", "lftp")])

        def fresh(root):
            shutil.copytree(small, os.path.join(root, "site"))
            dl = os.path.join(root, "..", "dl")
            os.mkdir(dl)
            return dl
        downc = transcript_difference(work, [(t, lambda p, dl, t=t: down(t, p, dl), fresh)
                                             for t in ("parvex", "lftp")])
        print(f"{n} files in 110 folders, pyftpdlib on 127.0.0.1, active mode, whole processes, {args.runs} rounds, "
              "each run started with fewer than 8,000 connections in TIME_WAIT")
        print(f"  brovin upload walk:       {min_median(up_t['parvex'])}")
        print(f"  lftp mirror -R --no-perms: {min_median(up_t['lftp'])}")
        print(f"  brovin / lftp: {ratios(up_t['parvex'], up_t['lftp'])}   (goal: within 1.5x)")
        print(f"  brovin download walk:     {min_median(down_t['parvex'])}")
        print(f"  lftp mirror --no-perms:   {min_median(down_t['lftp'])}")
        print(f"  brovin / lftp: {ratios(down_t['parvex'], down_t['lftp'])}   (goal: at most 1x)")
        if have_wget:
            print(f"  wget -r:                  {min_median(down_t['wget'])}")
            print(f"  brovin / wget: {ratios(down_t['parvex'], down_t['wget'])}")
        print("  every copy compared file by file with the tree: equal")
        print("  commands on a tree of 6 files in 3 folders:")
        print("    upload:   " + describe_difference("brovin", upc["parvex"], "lftp", upc["lftp"]))
        print("    download: " + describe_difference("brovin", downc["parvex"], "lftp", downc["lftp"]))


if __name__ == "__main__":
    main()
