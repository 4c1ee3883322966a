#!/usr/bin/env python3
"""Turns the RESULT lines of talvora-loadgen runs into tables with the goals.

    load_table.py RESULTS-FILE

Every run is one row; when a scenario ran more than once, a second table
gives the median of each figure (the worst for delivery and glued/split
counts, and the best server CPU beside the median), and the goals are judged
on the medians. "reader lag" is how long after the kernel's receive stamp the
generator read: plain-mode glue can come from a late reader too.
"""
import statistics
import sys

# Goals of the load benchmark.
P99_GOAL_MS = {200: 6, 500: 6, 1000: 15, 2000: 25}
BURST_P99_GOAL_MS = 5
CPU_GOAL_US = 10
RSS_GOAL_KIB = 12
STORM_GOAL_MS = {500: 2000, 1000: 6000}


def parse(line):
    fields = {}
    for item in line.split()[1:]:
        key, _, value = item.partition("=")
        fields[key] = value
    return fields


def num(fields, key, default=-1.0):
    try:
        return float(fields.get(key, default))
    except ValueError:
        return default


def p99_goal(row):
    clients = int(num(row, "clients", 0))
    if num(row, "rate", 0) >= 400:
        return BURST_P99_GOAL_MS
    for limit in sorted(P99_GOAL_MS):
        if clients <= limit:
            return P99_GOAL_MS[limit]
    return P99_GOAL_MS[max(P99_GOAL_MS)]


def storm_goal(row):
    clients = int(num(row, "clients", 0))
    for limit in sorted(STORM_GOAL_MS):
        if clients <= limit:
            return STORM_GOAL_MS[limit]
    return None


def fmt(value, digits=2):
    return "-" if value is None or value < 0 else f"{value:.{digits}f}"


def load_verdict(r):
    misses = []
    if r["delivery"] < 100:
        misses.append("delivery")
    if r["mode"] == "framed" and r["glued"] + r["split"] + r["jglued"] + r["jsplit"] > 0:
        misses.append("glued/split")
    if r["p99"] < 0 or r["p99"] > r["goal"]:
        misses.append("p99")
    if r["cpu"] < 0 or r["cpu"] > CPU_GOAL_US:
        misses.append("cpu")
    if r["rss"] < 0 or r["rss"] > RSS_GOAL_KIB:
        misses.append("rss")
    if r["failed"]:
        misses.append("exit status")
    return "ok" if not misses else "MISS: " + ", ".join(misses)


def storm_verdict(r):
    misses = []
    if r["complete"] < r["clients"] or r["ms"] < 0 or (r["goal"] and r["ms"] > r["goal"]):
        misses.append("time")
    if r["welcome_errors"] > 0:
        misses.append("welcome order")
    if r["glued"] + r["split"] > 0:
        misses.append("glued/split")
    if r["rss"] < 0 or r["rss"] > RSS_GOAL_KIB:
        misses.append("rss")
    return "ok" if not misses else "MISS: " + ", ".join(misses)


def load_row(f):
    return {
        "label": f.get("label", "-"), "mode": f.get("mode", "?"), "gap": f.get("gap", "-"),
        "delivery": num(f, "delivery_pct"), "glued": int(num(f, "glued", 0)), "split": int(num(f, "split", 0)),
        "jglued": int(num(f, "join_glued", 0)), "jsplit": int(num(f, "join_split", 0)),
        "pglued": int(num(f, "pre_glued", 0)), "psplit": int(num(f, "pre_split", 0)),
        "p50": num(f, "p50_ms"), "p99": num(f, "p99_ms"), "goal": p99_goal(f),
        "cpu": num(f, "cpu_us_per_msg"), "rss": num(f, "rss_per_client_kib"), "join_ms": num(f, "join_ms"),
        "lag": num(f, "gen_lag_p99_ms"), "jlag": num(f, "join_lag_p99_ms"), "failed": f.get("status", "0") != "0",
    }


def storm_row(f):
    return {
        "label": f.get("label", "-"), "clients": int(num(f, "clients", 0)), "complete": int(num(f, "complete", 0)),
        "ms": num(f, "storm_ms"), "p50": num(f, "storm_p50_ms"), "goal": storm_goal(f),
        "glued": int(num(f, "join_glued", 0)), "split": int(num(f, "join_split", 0)),
        "pglued": int(num(f, "pre_glued", 0)), "psplit": int(num(f, "pre_split", 0)),
        "late": int(num(f, "caps_late", 0)), "welcome_errors": int(num(f, "welcome_errors", 0)),
        "rss": num(f, "rss_per_client_kib"), "cpu_ms": num(f, "join_cpu_ms"),
        "rss_at": num(f, "rss_at_join_per_client_kib"), "lag": num(f, "join_lag_p99_ms"),
    }


LOAD_HEAD = ("| scenario | delivered | glued / split (load) | glued / split (joins) [plain before framing answer] "
             "| p50 ms | p99 ms (goal) | server CPU us/msg | RSS KiB/client | joins s | reader lag p99 ms (joins / load) | goals |\n"
             "|---|---|---|---|---|---|---|---|---|---|---|")
STORM_HEAD = ("| join storm | complete | all complete after (goal) | p50 | glued / split [plain before framing answer] "
              "| framing answer > 300 ms | server CPU | RSS KiB/client 1 s later (at completion) | reader lag p99 ms "
              "| goals |\n"
              "|---|---|---|---|---|---|---|---|---|---|")


def print_load(r, runs=""):
    pre = f" [{r['pglued']} / {r['psplit']}]" if r["mode"] == "framed" else ""
    cpu_best = f" (best {r['cpu_best']:.2f})" if "cpu_best" in r else ""
    print(f"| {r['label']}{runs} | {fmt(r['delivery'], 4)} % | {r['glued']} / {r['split']} "
          f"| {r['jglued']} / {r['jsplit']}{pre} | {fmt(r['p50'], 2)} | {fmt(r['p99'], 2)} ({r['goal']}) "
          f"| {fmt(r['cpu'], 2)}{cpu_best} | {fmt(r['rss'], 1)} | {fmt(r['join_ms'] / 1000, 1)} "
          f"| {fmt(r['jlag'], 2)} / {fmt(r['lag'], 2)} "
          f"| {load_verdict(r)} |")


def print_storm(r, runs=""):
    goal = f"{r['goal']} ms" if r["goal"] else "-"
    print(f"| {r['label']}{runs} | {r['complete']}/{r['clients']} | {fmt(r['ms'], 0)} ms ({goal}) "
          f"| {fmt(r['p50'], 0)} ms | {r['glued']} / {r['split']} [{r['pglued']} / {r['psplit']}] "
          f"| {r['late']} | {fmt(r['cpu_ms'] / 1000, 1)} s | {fmt(r['rss'], 1)} ({fmt(r['rss_at'], 1)}) "
          f"| {fmt(r['lag'], 2)} | {storm_verdict(r)} |")


def median_load(rows):
    m = dict(rows[0])
    for key in ("p50", "p99", "cpu", "rss", "join_ms", "lag", "jlag"):
        m[key] = statistics.median(r[key] for r in rows)
    m["delivery"] = min(r["delivery"] for r in rows)
    m["cpu_best"] = min(r["cpu"] for r in rows)
    for key in ("glued", "split", "jglued", "jsplit", "pglued", "psplit"):
        m[key] = max(r[key] for r in rows)
    m["failed"] = any(r["failed"] for r in rows)
    return m


def median_storm(rows):
    m = dict(rows[0])
    for key in ("ms", "p50", "rss", "cpu_ms", "rss_at", "lag"):
        m[key] = statistics.median(r[key] for r in rows)
    m["complete"] = min(r["complete"] for r in rows)
    for key in ("glued", "split", "pglued", "psplit", "late", "welcome_errors"):
        m[key] = max(r[key] for r in rows)
    return m


def main():
    loads, storms, failures, order = {}, {}, [], []
    with open(sys.argv[1]) as results:
        for line in results:
            if not line.startswith("RESULT "):
                continue
            f = parse(line)
            kind, label = f.get("kind"), f.get("label", "-")
            if label not in order:
                order.append(label)
            if kind == "load":
                loads.setdefault(label, []).append(load_row(f))
            elif kind == "storm":
                storms.setdefault(label, []).append(storm_row(f))
            elif kind == "joinfail":
                failures.append(f"| {label} | joins incomplete: {f.get('complete')} of {f.get('clients')} "
                                f"after {f.get('join_timeout_s')} s | MISS |")
            else:
                failures.append(f"| {label} | run failed (status {f.get('status', '?')}) | MISS |")

    gap_labels = [label for label in order if label in loads and label.startswith("gap")]
    plain_labels = [label for label in order if label in loads and label not in gap_labels]
    if plain_labels:
        print(LOAD_HEAD)
        for label in plain_labels:
            for r in loads[label]:
                print_load(r)
    if storms:
        print()
        print(STORM_HEAD)
        for label in order:
            for r in storms.get(label, []):
                print_storm(r)
    repeated = [label for label in order if len(loads.get(label, [])) > 1 or len(storms.get(label, [])) > 1]
    if repeated:
        print()
        print("Medians over the runs of each scenario (delivery: the lowest; glued/split: the highest):")
        print()
        if any(label in loads for label in repeated):
            print(LOAD_HEAD)
            for label in repeated:
                if label in loads and label not in gap_labels:
                    rows = loads[label]
                    print_load(median_load(rows), f" (median of {len(rows)})")
        if any(label in storms for label in repeated):
            print()
            print(STORM_HEAD)
            for label in repeated:
                if label in storms:
                    rows = storms[label]
                    print_storm(median_storm(rows), f" (median of {len(rows)})")
    if gap_labels:
        print()
        print("Plain-mode gap (TALVORA_PLAIN_GAP_US) against glued and split messages:")
        print()
        print("| gap us | scenario | glued reads / split (load) | glued reads / split (joins) | delivered | p50 ms "
              "| p99 ms | server CPU us/msg | joins s | reader lag p99 ms (joins / load) |")
        print("|---|---|---|---|---|---|---|---|---|---|")
        for label in gap_labels:
            for r in loads[label]:
                print(f"| {r['gap']} | {label} | {r['glued']} / {r['split']} | {r['jglued']} / {r['jsplit']} "
                      f"| {fmt(r['delivery'], 4)} % | {fmt(r['p50'], 2)} | {fmt(r['p99'], 2)} | {fmt(r['cpu'], 2)} "
                      f"| {fmt(r['join_ms'] / 1000, 1)} | {fmt(r['jlag'], 2)} / {fmt(r['lag'], 2)} |")
    if failures:
        print()
        print("| scenario | failure | goals |")
        print("|---|---|---|")
        for line in failures:
            print(line)


if __name__ == "__main__":
    main()
