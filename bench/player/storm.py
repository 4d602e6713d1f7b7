"""Writes the window benchmarks' storm: 80 new scrolling comments a second,
each on screen about 4 s, so some 300 at once.  Usage: storm.py OUT.json [COUNT]
(COUNT comments, 1600 by default: 20 s of storm)."""
import json
import sys

BODIES = ["こんにちは！", "初見です よろしく", "wwwwwwww", "8888888", "(*´ω｀*)", "神回きた👏✨",
          "すごい🎉🎉", "ここ好き❤️", "👍🏻👍🏽👍🏿", "🇯🇵がんばれ", "長いコメントとても長いコメントとても長い"]
comments = [{"id": str(i), "no": i + 1, "vposMs": i * 12.5, "body": BODIES[i % len(BODIES)],
             "commands": [], "userId": "u%d" % (i % 97), "postedAt": "2024-05-01T09:30:00.000Z"}
            for i in range(int(sys.argv[2]) if len(sys.argv) > 2 else 1600)]
with open(sys.argv[1], "w") as out:
    json.dump({"data": {"threads": [{"comments": comments}]}}, out, ensure_ascii=False)
