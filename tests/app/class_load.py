#!/usr/bin/python3
"""A class of phones for the class server's load test (Debian's python3-websockets).

Starts the host command given after `--`, reads the join address and room code from its first
line, and joins --pupils pupils on loopback, each answering every question with a random delay.
On the --storm question half of them drop as soon as the question comes, come back with their
tokens and answer then. Checks: every pupil joined once under a name of their own, came back as
themselves with their score, had every answer taken, and the host saw what they did. Prints the
figures as one JSON line: the answer-to-taken time's 50th and 99th percentile (the phone's send
to the host's "taken", through one frame of the host's), and the host's own summary.

  class_load.py --pupils 200 --questions 3 --storm 2 -- build/dev/tests/app/class_load_host --pupils 200
"""

import argparse
import asyncio
import json
import random
import re
import subprocess
import sys
import time

import websockets

TIMEOUT = 30  # seconds for any one wait: a host that stops answering fails the run


class Phone:
    def __init__(self, index, url, room, args):
        self.index = index
        self.url = url
        self.room = room
        self.args = args
        self.name = f"Pupil {index}"
        self.token = None
        self.joined_as = None
        self.totals = {}  # question -> total the host said
        self.expected_total = 0
        self.rtts = []
        self.comebacks = 0
        self.answered = set()

    async def connect(self):
        origin = self.url.rstrip("/")
        ws = await websockets.connect(self.url.replace("http://", "ws://") + "ws", origin=origin,
                                      open_timeout=TIMEOUT, max_queue=None)
        if self.token is None:
            await ws.send(json.dumps({"type": "join", "room": self.room, "name": self.name}))
        else:
            await ws.send(json.dumps({"type": "join", "room": self.room, "token": self.token}))
        reply = json.loads(await asyncio.wait_for(ws.recv(), TIMEOUT))
        if reply.get("type") != "joined":
            raise RuntimeError(f"{self.name}: join refused: {reply}")
        if self.token is None:
            self.token = reply["token"]
            self.joined_as = reply["name"]
        elif reply["name"] != self.joined_as or reply["token"] != self.token:
            raise RuntimeError(f"{self.name}: came back as {reply}, was {self.joined_as}")
        return ws

    async def answer(self, ws, question):
        await asyncio.sleep(random.uniform(0, self.args.delay))
        key = random.randint(1, 5)
        sent = time.monotonic()
        await ws.send(json.dumps({"type": "answer", "question": question, "key": key}))
        self.answered.add(question)
        return key, sent

    async def run(self, started):
        ws = await self.connect()
        started.set()
        pending = None  # (key, sent) of the answer waiting for its "taken"
        done = False
        while not done:
            message = json.loads(await asyncio.wait_for(ws.recv(), TIMEOUT * 2))
            kind = message.get("type")
            if kind == "question":
                q = message["question"]
                if q in self.answered:
                    continue
                if q == self.args.storm and self.index % 2 == 0 and self.comebacks == 0:
                    # Drops mid-question (a locked screen, the Wi-Fi) and comes back.
                    await ws.close()
                    await asyncio.sleep(random.uniform(0, self.args.delay))
                    self.comebacks += 1
                    ws = await self.connect()
                    continue  # the host sends the open question again
                pending = await self.answer(ws, q)
                self.expected_total += 1000 if pending[0] == 1 else 0
            elif kind == "taken":
                if pending is None or message.get("key") != pending[0]:
                    raise RuntimeError(f"{self.name}: taken {message} for {pending}")
                self.rtts.append(time.monotonic() - pending[1])
                pending = None
            elif kind == "result":
                self.totals[message["question"]] = message["total"]
                if message["total"] != self.expected_total:
                    raise RuntimeError(f"{self.name}: total {message['total']}, expected {self.expected_total}")
                done = message["question"] == self.args.questions
        await ws.close()


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p))] if values else None


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pupils", type=int, default=200)
    parser.add_argument("--questions", type=int, default=3)
    parser.add_argument("--storm", type=int, default=2, help="the question half the class drops in (0: none)")
    parser.add_argument("--delay", type=float, default=0.5, help="most seconds a phone waits to answer")
    parser.add_argument("host", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.host[1:] if args.host[:1] == ["--"] else args.host
    host = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    try:
        first = host.stdout.readline()
        found = re.search(r"(http://\S+/)\S*\s.*?(\d{4})", first)
        if not found:
            raise RuntimeError(f"the host's first line has no address and room code: {first!r}")
        url, room = found.group(1), found.group(2)
        phones = [Phone(i + 1, url, room, args) for i in range(args.pupils)]
        started = [asyncio.Event() for _ in phones]
        tasks = []
        for phone, event in zip(phones, started):
            tasks.append(asyncio.create_task(phone.run(event)))
            await asyncio.wait_for(event.wait(), TIMEOUT)  # joins one by one, as a class does
        await asyncio.wait_for(asyncio.gather(*tasks), TIMEOUT * 3)
        summary_line = await asyncio.get_running_loop().run_in_executor(None, host.stdout.read)
        host.wait(TIMEOUT)
        summary = json.loads(summary_line.strip().splitlines()[-1])
        names = [p.joined_as for p in phones]
        rtts = [r for p in phones for r in p.rtts]
        figures = {
            "pupils": args.pupils,
            "answers_taken": len(rtts),
            "answer_to_taken_p50_ms": round(percentile(rtts, 0.50) * 1000, 2),
            "answer_to_taken_p99_ms": round(percentile(rtts, 0.99) * 1000, 2),
            "host": summary,
        }
        print(json.dumps(figures))
        faults = []
        if len(set(names)) != len(names):
            faults.append("two pupils share a name")
        if len(rtts) != args.pupils * args.questions:
            faults.append(f"{len(rtts)} answers taken of {args.pupils * args.questions}")
        stormed = sum(p.comebacks for p in phones)
        expected = {"pupils": args.pupils, "joins": args.pupils, "answers": args.pupils * args.questions,
                    "doubled": 0, "comebacks": stormed, "finished": True}
        for key, value in expected.items():
            if summary.get(key) != value:
                faults.append(f"host {key} {summary.get(key)}, expected {value}")
        if args.storm and stormed != args.pupils // 2:
            faults.append(f"{stormed} came back, expected {args.pupils // 2}")
        if host.returncode != 0:
            faults.append(f"host exited {host.returncode}")
        for fault in faults:
            print("class_load:", fault, file=sys.stderr)
        return 1 if faults else 0
    finally:
        if host.poll() is None:
            host.kill()
            host.wait()


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
