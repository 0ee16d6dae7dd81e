# Sourced by the real-window scripts: ALSA's default device made of files.
#   write_file_audio HOME SAID PLAYED
# writes HOME/.asoundrc so that recording reads SAID (raw int16 samples, a
# file or a named pipe) and playback writes PLAYED.
write_file_audio() {
  local home=$1 said=$2 played=$3
  mkdir -p "$home"
  cat >"$home/.asoundrc" <<CONF
pcm.!default {
  type asym
  playback.pcm { type file slave.pcm { type null } file "$played" format "raw" }
  capture.pcm { type file slave.pcm { type null } file "/dev/null" infile "$said" format "raw" }
}
CONF
}
