"""Writes a comment file whose comments all fall on one instant: COUNT comments
(100,000 by default) at AT ms (1000 by default), every body different
(Japanese, kaomoji, emoji with skin tones, ZWJ sequences, flags, long bodies),
most scrolling, some at the top or bottom, some big or small or coloured.
Usage: instant_storm.py OUT.json [COUNT] [AT]"""
import json
import sys

BODIES = ["こんにちは！", "初見です よろしく", "wwwwwwww", "8888888", "(*´ω｀*)", "神回きた👏✨",
          "すごい🎉🎉", "ここ好き❤️", "👍🏻👍🏽👍🏿", "🇯🇵がんばれ", "家族👨‍👩‍👧‍👦きた",
          "ｷﾀ━━━━(ﾟ∀ﾟ)━━━━!!", "長いコメントとても長いコメントとても長いコメントとても長いコメント",
          "草", "弾幕ｷﾀｰ", "🏳️‍🌈🇫🇷🇧🇷"]
COMMANDS = [[], [], [], [], ["red"], ["big"], ["small", "cyan"], ["ue"], ["shita", "yellow"], ["ue", "big"]]

count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
at = float(sys.argv[3]) if len(sys.argv) > 3 else 1000
comments = [{"id": str(i), "no": i + 1, "vposMs": at, "body": "%s %d" % (BODIES[i % len(BODIES)], i),
             "commands": COMMANDS[i % len(COMMANDS)], "userId": "u%d" % (i % 97),
             "postedAt": "2024-05-01T09:30:00.000Z"} for i in range(count)]
with open(sys.argv[1], "w") as out:
    json.dump({"data": {"threads": [{"comments": comments}]}}, out, ensure_ascii=False)
