# Sourced by the window tests that run the live application.
#
#     write_stand_in_ytdlp FOLDER SOURCE_DIR
#
# Writes FOLDER/yt-dlp: a shell stand-in (quicker to start than Python on a loaded machine)
# answering with the recorded JSON of the backend tests (SOURCE_DIR/apps/lume/tests/data/ytdlp).
# Each call's arguments go to FOLDER/calls.log; "sleep" in FOLDER/behaviour makes it hang
# (its process id goes to FOLDER/pids).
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
case "\$*" in
  *--version*) echo 2024.12.23 ;;
  *--print*-f*|*" -f "*--print*) cat "\$fixtures/source.txt" ;;
  *--print*) cat "\$fixtures/video.txt" ;;
  *) case "\$last" in
       ytsearch*) cat "\$fixtures/search.json" ;;
       */feed/trending) cat "\$fixtures/trending.json" ;;
       */playlist\?list=*) cat "\$fixtures/playlist.json" ;;
       *) cat "\$fixtures/channel.json" ;;
     esac ;;
esac
EOF
  chmod +x "$folder/yt-dlp"
}
