# Sourced by the window tests that run the live application.
#
#     write_stand_in_ytdlp FOLDER SOURCE_DIR
#
# Writes FOLDER/yt-dlp: a shell stand-in (quicker to start than Python on a loaded machine)
# answering with the recorded JSON of the backend tests (SOURCE_DIR/apps/lume/tests/data/ytdlp).
# Each call's arguments go to FOLDER/calls.log; "sleep" in FOLDER/behaviour makes it hang
# (its process id goes to FOLDER/pids). A video's stream is the recorded source.txt unless
# stand_in_stream named another; with "missing" in FOLDER/playlists every playlist is one that
# does not exist.
#
#     stand_in_stream FOLDER VIDEO_ID|any URL
#
# The stand-in in FOLDER answers the stream of VIDEO_ID (of every video that has no stream of
# its own, with "any") with a 320 x 240 WebM (VP8) stream at URL.
write_stand_in_ytdlp() {
  local folder=$1 source_dir=$2
  mkdir -p "$folder"
  cat >"$folder/yt-dlp" <<EOF
#!/bin/sh
fixtures='$source_dir/apps/lume/tests/data/ytdlp'
here='$folder'
echo "\$*" >>"\$here/calls.log"
if [ "\$(cat "\$here/behaviour" 2>/dev/null)" = sleep ]; then
  echo \$\$ >"\$here/pids"
  exec sleep 60
fi
for last; do :; done
# The stream named for this video, else the one for any video, else the recorded one.
stream() {
  for named in "\$here"/streams/*; do
    [ -f "\$named" ] && [ "\${named##*/}" != any ] || continue
    case "\$*" in *"\${named##*/}"*) cat "\$named"; return ;; esac
  done
  if [ -f "\$here/streams/any" ]; then cat "\$here/streams/any"; else cat "\$fixtures/source.txt"; fi
}
playlist() {
  if [ "\$(cat "\$here/playlists" 2>/dev/null)" = missing ]; then
    echo "ERROR: [youtube:tab] This playlist does not exist" >&2
    exit 1
  fi
  case "\$1" in
    */playlist\\?list=*) cat "\$fixtures/playlist.json" ;;
    *) cat "\$fixtures/channel.json" ;;
  esac
}
case "\$*" in
  *--version*) echo 2024.12.23 ;;
  *--print*-f*|*" -f "*--print*) stream "\$@" ;;
  *--print*) cat "\$fixtures/video.txt" ;;
  *) case "\$last" in
       ytsearch*) cat "\$fixtures/search.json" ;;
       */feed/trending) cat "\$fixtures/trending.json" ;;
       *list=*) playlist "\$last" ;;
       *) cat "\$fixtures/channel.json" ;;
     esac ;;
esac
EOF
  chmod +x "$folder/yt-dlp"
}

stand_in_stream() {
  local folder=$1 video=$2 url=$3
  mkdir -p "$folder/streams"
  printf '"%s"\t320\t240\t30\t"240p"\t"320x240"\t"webm"\t"vp8"\t"none"\n' "$url" >"$folder/streams/$video"
}
