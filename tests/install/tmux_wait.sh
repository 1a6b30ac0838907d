# Drives a program in a detached tmux session of a private server, for the
# install and package checks. Waits are for text on the screen, checked
# again and again up to ten seconds, never a fixed sleep.
tmux_socket=kpg-install-$$

# Why no program can be driven in tmux here (no tmux, or no
# pseudo-terminal, as in a chroot without /dev/pts); nothing where it can.
tmux_missing() {
  if ! command -v tmux >/dev/null; then
    echo "no tmux"
  elif ! script -qec true /dev/null </dev/null >/dev/null 2>&1; then
    echo "no pseudo-terminal can be opened (is /dev/pts mounted?)"
  fi
}

tmux_start() {  # shell command
  tmux -L "$tmux_socket" -f /dev/null new-session -d -x 80 -y 43 "$1"
}
tmux_stop() {
  tmux -L "$tmux_socket" kill-server 2>/dev/null || true
}
tmux_screen() {
  tmux -L "$tmux_socket" capture-pane -p 2>/dev/null
}
tmux_type() {  # literal text
  tmux -L "$tmux_socket" send-keys -l "$1"
}
tmux_wait_for() {  # text [tenths of a second]
  local tries=${2:-100}
  for ((i = 0; i < tries; i++)); do
    tmux_screen | grep -qF "$1" && return 0
    sleep 0.1
  done
  return 1
}
# Types the text until the screen shows the other text: for a program that
# empties its keyboard after showing what waits for the key.
tmux_type_until() {  # text wanted
  for ((n = 0; n < 50; n++)); do
    tmux_type "$1"
    tmux_wait_for "$2" 2 && return 0
  done
  return 1
}
