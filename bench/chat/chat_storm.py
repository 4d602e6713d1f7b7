"""Writes a comment file for watching the chat panel under load: RATE comments a
second for SECONDS seconds, with the bodies a live chat is full of (Japanese,
kaomoji, emoji with skin tones and ZWJ sequences, flags, long English and
Japanese bodies that wrap) from 97 users, every fifth premium.
Usage: chat_storm.py OUT.json [RATE] [SECONDS]   (300 a second for 60 s by default)"""
import json
import sys

BODIES = ["こんにちは！", "初見です よろしく", "wwwwwwww", "8888888", "(´・ω・`)", "神回きた👏✨",
          "👍🏻👍🏽👍🏿", "🏳️‍🌈 🙋‍♀️ 👨‍👩‍👧", "🇯🇵がんばれ", "ｷﾀ━━━━(ﾟ∀ﾟ)━━━━!!",
          "the quick brown fox jumps over the lazy dog, hello world again and again",
          "長いコメントとても長いコメントとても長いコメントとても長いコメントとても長い",
          "この曲ほんとうに好き\n何回でも聴ける"]
out = sys.argv[1]
rate = float(sys.argv[2]) if len(sys.argv) > 2 else 300
seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 60
count = int(rate * seconds)
comments = [{"id": str(i), "no": i + 1, "vposMs": round(i * 1000 / rate, 3),
             "body": "%s コメント番号 %d です" % (BODIES[i % len(BODIES)], i),
             "commands": [], "userId": "u%d" % (i % 97), "isPremium": i % 5 == 0,
             "postedAt": "2024-05-01T09:30:00.000Z"} for i in range(count)]
with open(out, "w") as f:
    json.dump({"data": {"threads": [{"comments": comments}]}}, f, ensure_ascii=False)
