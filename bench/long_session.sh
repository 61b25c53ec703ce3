#!/usr/bin/env bash
# Memory over a long scripted session of the real program in a window under Xvfb. Run by
# hand (never by ctest):
#
#     bench/long_session.sh [BUILD_DIR] [MINUTES] [OUTDIR] [switches]
#
# The live application runs with a stand-in yt-dlp (the recorded feed, search and video
# answers) and a stand-in live service, kept off the network: every video's stream is a
# 640 x 360 clip and every thumbnail and avatar a JPEG, served on 127.0.0.1, so that opening
# a video decodes real pictures and the pages load real thumbnails. Each search's results
# have thumbnails of their own (the query is in their addresses), as a new search brings
# new pictures. For MINUTES (default 60)
# the script repeats a round of actions about two seconds apart, each checked by the window's
# title where it moves to another page: the rail to Trending, Subscriptions, History, Queue
# and Home; the command palette opened, its query replaced by a word and closed; a search
# typed in the top bar (a new one each round); a card of Home opened and played for a few seconds, liked and queued
# with the page's buttons, the first video of its Up next opened and played, Back twice; a
# setting toggled and the preferred quality cycled on Settings; Home scrolled down and up
# with the wheel; the window resized and restored. Every 30 seconds the
# program's resident set (VmRSS) goes to OUTDIR/rss.csv (seconds, KiB, actions so far). At
# the end it prints how many streams were loaded, the resident set at the start, every ten
# minutes and at the end, the highest, and the change over the last third of the session.
#
# With "switches" it opens videos instead, 200 times: a card of Home opened, played for two
# seconds, back, the other card; it prints the resident set before the first, after the
# 20th, after the 200th and 20 seconds later (MINUTES is then ignored).
#
# Where things are in the 1280 x 800 window: the rail's pages at x 43, the search field
# across the top bar, Home's two cards (the recorded feed has two videos) at y 222, and on
# a video's page, whose title fits one line, its Like and "Add to queue" buttons at y 720
# and the first video of Up next at (985, 693); on Settings, the "Show comments" and "Show
# dislikes" toggles at x 1055 (y 266 and 325) and the preferred quality at (1040, 385).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/window_test.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../apps/lume/tests/window/service_stand_ins.sh"

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
minutes=${2:-60}
out=${3:-$(mktemp -d)}
mode=${4:-session}
lume=$build/lume
[ -x "$lume" ] || { echo "no program at $lume" >&2; exit 1; }
require_tools Xvfb xdotool python3 gst-launch-1.0
rm -rf "$out"
mkdir -p "$out/bin" "$out/data" "$out/state" "$out/home"

xvfb_pid=
app_pid=
service_pid=
clips_pid=
stop_at_exit app_pid service_pid clips_pid xvfb_pid
fail_logs=("$out/lume.log")

gst-launch-1.0 -q -e videotestsrc num-buffers=1 pattern=smpte ! video/x-raw,width=480,height=360 ! jpegenc \
  ! filesink location="$out/thumbnail.jpg" >"$out/thumbnail.log" 2>&1 || fail "gst-launch-1.0 could not make the thumbnail"
gst-launch-1.0 -q -e videotestsrc num-buffers=1 pattern=ball ! video/x-raw,width=176,height=176 ! jpegenc \
  ! filesink location="$out/avatar.jpg" >"$out/avatar.log" 2>&1 || fail "gst-launch-1.0 could not make the avatar"
gst-launch-1.0 -q -e videotestsrc num-buffers=900 pattern=ball ! video/x-raw,width=640,height=360,framerate=30/1 \
  ! vp8enc deadline=1 keyframe-max-dist=30 ! webmmux ! filesink location="$out/clip.webm" >"$out/clip.log" 2>&1 \
  || fail "gst-launch-1.0 could not make the clip"
start_clip_server "$out" --pictures
origin=$clips
clip_url="$origin/clip.webm"
printf '"%s"\t640\t360\t30\t"360p"\t"640x360"\t"webm"\t"vp8"\t"none"\n' "$clip_url" >"$out/source.txt"

# The recorded answers with their pictures on the local server.
fixtures=$out/fixtures
mkdir -p "$fixtures"
for name in video.txt search.json trending.json channel.json; do
  sed -e "s#https://i.ytimg.com/#$origin/img/i/#g" -e "s#https://yt3.googleusercontent.com/#$origin/img/yt3/#g" \
    "$here/apps/lume/tests/data/ytdlp/$name" >"$fixtures/$name"
done
cat >"$out/bin/yt-dlp" <<SH
#!/bin/sh
for last; do :; done
case "\$*" in
  *--version*) echo 2024.12.23 ;;
  *" -f "*--print*) cat '$out/source.txt' ;;
  *--print*) cat '$fixtures/video.txt' ;;
  *) case "\$last" in
       ytsearch*) sed "s#/img/i/#/img/i/\$(echo "\$last" | md5sum | cut -c1-12)/#g" '$fixtures/search.json' ;;
       */feed/trending) cat '$fixtures/trending.json' ;;
       *) cat '$fixtures/channel.json' ;;
     esac ;;
esac
SH
chmod +x "$out/bin/yt-dlp"
python3 "$here/apps/lume/tests/window/live_stand_in.py" "$here/apps/lume/tests/data/live" \
  "$out/service" >"$out/live-service.log" 2>&1 &
service_pid=$!
wait_until 120 test -s "$out/service" || fail "the live service stand-in did not start"

start_private_xvfb 1400x1000 "$out/xvfb.log" || fail "Xvfb did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$out/no-session-bus"
export ORVO_LUME_LIVE_ORIGIN=$(cat "$out/service")
export XDG_DATA_HOME=$out/data XDG_STATE_HOME=$out/state XDG_CACHE_HOME=$out/cache HOME=$out/home
export PATH=$out/bin:$PATH
keep_off_the_network
start_window "$out/lume.log" "$lume"
wait_first_frame "$out/lume.log"
wait_until 120 card_drawn 295 222 || fail "Home shows no card of the feed"
cards=(295 683)

actions=0
key() { xdotool key --window "$window" "$@"; actions=$((actions + 1)); sleep 1.5; }
act_click() { click "$1" "$2"; actions=$((actions + 1)); sleep 1.5; }
# A page of the rail, and the title that names it.
declare -A rail_y=([Trending]=235 [Subscriptions]=297 [Queue]=358 [History]=420 [Home]=170 [Settings]=763)
declare -A page_title=([Trending]=Trending [Subscriptions]=Subscriptions [Queue]="Shared watch queue"
  [History]="Watch history" [Home]=Home [Settings]=Settings)
go() {
  click 43 "${rail_y[$1]}"
  actions=$((actions + 1))
  wait_title "^Lume — ${page_title[$1]}\$"
  sleep 1.5
}
streams_loaded() { grep -c "stream loaded into player" "$out/lume.log"; }
more_streams_than() { [ "$(streams_loaded)" -gt "$1" ]; }
# A card of Home opened: its page shows and its stream loads.
open_card() {
  local before
  before=$(streams_loaded)
  act_click "${cards[$1]}" 222
  wait_title_change "Lume — Home"
  wait_until 30 more_streams_than "$before" || fail "card $1 of Home loaded no stream"
}

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$app_pid/status" 2>/dev/null; }
echo "seconds,rss_kib,actions" >"$out/rss.csv"
started=$(date +%s)
next_sample=$started
sample() {
  local now
  now=$(date +%s)
  if [ "$now" -ge "$next_sample" ]; then
    echo "$((now - started)),$(rss_kib),$actions" >>"$out/rss.csv"
    next_sample=$((next_sample + 30))
  fi
}

if [ "$mode" = switches ]; then
  before=$(rss_kib)
  for ((switched = 1; switched <= 200; switched++)); do
    program_running || fail "the program ended after $switched switches"
    open_card $((switched % 2))
    sleep 2
    xdotool key --window "$window" alt+Left
    wait_title "^Lume — Home\$"
    sleep 0.8
    [ "$switched" -eq 20 ] && after_20=$(rss_kib)
    echo "$switched,$(rss_kib)" >>"$out/switches.csv"
  done
  after_200=$(rss_kib)
  sleep 20
  later=$(rss_kib)
  echo "streams loaded: $(streams_loaded)"
  echo "RSS before $((before / 1024)) MiB, after 20 switches $((after_20 / 1024)) MiB," \
    "after 200 $((after_200 / 1024)) MiB, 20 s later $((later / 1024)) MiB"
  terminate 20
  exit 0
fi

queries=(teapot lume orvo kettle "mountain bike" piano)
round=0
until [ "$(($(date +%s) - started))" -ge "$((minutes * 60))" ]; do
  program_running || fail "the program ended after $actions actions"
  for screen in Trending Subscriptions History Queue Home; do
    go "$screen"
    sample
  done
  # A word, and after the first six rounds the word and a number: every search is new.
  query=${queries[$((round % ${#queries[@]}))]}
  [ "$round" -ge "${#queries[@]}" ] && query="$query $((round / ${#queries[@]}))"
  # The palette: opened, its query replaced and looked at, closed.
  xdotool key --window "$window" ctrl+k
  sleep 0.5
  xdotool key --window "$window" ctrl+a
  xdotool type --window "$window" --delay 40 "$query"
  sleep 1
  key ctrl+k
  sample
  # A search from the top bar.
  act_click 400 33
  xdotool key --window "$window" ctrl+a
  xdotool type --window "$window" --delay 30 "$query"
  key Return
  wait_title "^Lume — Search results for $query\$"
  sample
  go Home
  # A card opened and played, liked and queued; the first video of its Up next opened and
  # played; back to the first, back to Home.
  open_card $((round % 2))
  sleep 3
  act_click 527 720
  act_click 705 720
  watching=$(title)
  before=$(streams_loaded)
  act_click 985 693
  wait_title_change "$watching"
  wait_until 30 more_streams_than "$before" || fail "the video of Up next loaded no stream"
  sleep 3
  key alt+Left
  key alt+Left
  wait_title "^Lume — Home\$"
  sample
  # Settings: a toggle switched (in turn "Show comments" and "Show dislikes") and the
  # preferred quality cycled.
  go Settings
  act_click 1055 $((round % 2 == 0 ? 266 : 325))
  act_click 1040 385
  sample
  # Home scrolled down and back up with the wheel.
  go Home
  xdotool mousemove --window "$window" 640 450
  for ((notch = 0; notch < 10; notch++)); do xdotool click 5; sleep 0.1; done
  sleep 1
  for ((notch = 0; notch < 10; notch++)); do xdotool click 4; sleep 0.1; done
  actions=$((actions + 2))
  sleep 1
  sample
  # Resized and restored.
  xdotool windowsize "$window" 900 700
  actions=$((actions + 1))
  sleep 1.5
  xdotool windowsize "$window" 1280 800
  actions=$((actions + 1))
  sleep 1.5
  sample
  round=$((round + 1))
done
now=$(date +%s)
echo "$((now - started)),$(rss_kib),$actions" >>"$out/rss.csv"

echo "streams loaded: $(streams_loaded)"
python3 - "$out/rss.csv" "$minutes" <<'PY'
import csv, sys
rows = [(int(r["seconds"]), int(r["rss_kib"]) / 1024, int(r["actions"])) for r in csv.DictReader(open(sys.argv[1])) if r["rss_kib"]]
total = rows[-1][0]
def at(seconds):
    return min(rows, key=lambda r: abs(r[0] - seconds))
print("session: %d s, %d actions" % (total, rows[-1][2]))
print("RSS start %.1f MiB" % rows[0][1])
for minute in range(10, total // 60 + 1, 10):
    print("RSS at %d min %.1f MiB" % (minute, at(minute * 60)[1]))
print("RSS end %.1f MiB, highest %.1f MiB" % (rows[-1][1], max(r[1] for r in rows)))
third = [r for r in rows if r[0] >= total * 2 // 3]
print("last third (%d s to %d s): from %.1f to %.1f MiB, lowest %.1f, highest %.1f" % (
    third[0][0], third[-1][0], third[0][1], third[-1][1], min(r[1] for r in third), max(r[1] for r in third)))
PY
terminate 20
