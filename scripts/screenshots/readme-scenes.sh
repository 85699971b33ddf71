#!/usr/bin/env bash
# The scenes of readme.sh, run inside its Xvfb display (WORK, OUT and HOME set by it).
# Coordinates are those of the first-start layout of a 1024x740 window at the screen's corner.
set -euo pipefail
bin="$WORK/bin/quarrow"

start() {  # start DIR: the program in DIR, its window placed and sized
    cd "$1"
    "$bin" &
    app=$!
    main=$(xdotool search --sync --name "^Quarrow Beta" | head -1)
    xdotool windowmove --sync "$main" 0 0 windowsize --sync "$main" 1024 740
    sleep 1.5
}
stop() {
    kill "$app"
    wait "$app" || true
}
window() {  # window TITLE: the id of the top-level window of that title, once shown
    xdotool search --sync --onlyvisible --name "^$1\$" | head -1
}
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.6}"; }
grab() { import -window "$1" "$OUT/$2"; }
tree_to() {  # tree_to WINDOW X Y DIR: a click in a dialog's tree at X,Y, its root, down to DIR
    xdotool mousemove --window "$1" "$2" "$3" click 1 sleep 0.3 key Home
    sleep 0.3
    local steps step
    IFS=/ read -ra steps <<<"${4#/}"
    for step in "${steps[@]}"; do
        xdotool type --delay 40 "$step"     # the tree's search by typed name
        sleep 0.8
        xdotool key Right
        sleep 0.5
    done
}


# A directory of releases: BENCHTLS previewed (description, then NFO), the table sorted by
# size, five rows highlighted by the keyboard and tested; Unzip of them into a folder holding
# one release already; Copy Files' folder picker; the Setup pages; About.
start "$HOME/releases"
click 330 120 1.5                   # the BENCHTLS row
grab "$main" screenshot-main.png
click 242 421 0.8                   # its NFO page
grab "$main" preview-nfo.png
click 45 421 0.8                    # its description page
grab "$main" preview-diz.png

click 540 61 1                      # the Size header
click 330 120 1                     # the third row, then four more with Shift+Down
xdotool key shift+Down shift+Down shift+Down shift+Down
sleep 1
xdotool key ctrl+t
bad=$(window "list of bad Zip Files")
sleep 1
# The main window alone first, then the status of files in the middle of the screen.
xdotool windowmove --sync "$bad" 1024 0
sleep 0.5
grab "$main" sorted-batch.png
xdotool windowmove --sync "$bad" 192 190
sleep 0.5
grab "$bad" status-of-files.png
xdotool mousemove --window "$bad" 578 337 click 1          # OK
sleep 0.5

click 290 391 0.5                   # back to the main window
xdotool key ctrl+e
extract=$(window "Extract Directory.")
sleep 1
tree_to "$extract" 40 76 "$HOME/unpacked"
xdotool mousemove --window "$extract" 342 250 click 1      # Always Ask
sleep 0.5
grab "$extract" extract.png
xdotool mousemove --window "$extract" 467 357 click 1      # EXTRACT
replace=$(window "Quarrow")
sleep 1
grab "$replace" replace-prompt.png
xdotool mousemove --window "$replace" 360 62 click 1       # No to All
# The damaged two among them are listed again; OK.
bad=$(window "list of bad Zip Files")
sleep 1
xdotool mousemove --window "$bad" 578 337 click 1
sleep 0.5

click 290 391 0.5
xdotool key ctrl+shift+c
picker=$(window "Selete Directory to Copy Files.")
sleep 1.2
tree_to "$picker" 40 67 "$HOME/unpacked"
grab "$picker" picker.png
xdotool key Escape
sleep 0.5

# File > Setup > each page's menu item; Help > About Quarrow.
setup_page() {  # setup_page N FILE: the N-th item of File > Setup
    click 20 8 0.5                  # File, then down to Setup and into it
    xdotool key Down Down Down sleep 0.3 key Right sleep 0.3
    for ((i = 1; i < $1; i++)); do xdotool key Down; done
    xdotool key Return
    setup=$(window "Setup")
    sleep 1
    grab "$setup" "$2"
    xdotool key Escape
    sleep 0.5
}
setup_page 1 setup-nfo.png
setup_page 2 setup-clean.png
setup_page 3 setup-favorites.png
setup_page 4 setup-misc.png
click 126 8 0.5                     # Help
xdotool key Down Return
about=$(window "About Quarrow")
sleep 1
grab "$about" about.png
xdotool key Escape
sleep 0.3
stop

# Texts that are not plain CP437: an NFO saved as UTF-8 (second row), an ANSI description
# with its SAUCE record (first row).
start "$HOME/texts"
click 330 100 1.5
click 242 421 0.8
grab "$main" preview-utf8-nfo.png
click 330 80 1.5
click 45 421 0.8
grab "$main" preview-ansi-diz.png
stop

# A test over eight 400 MB archives (Ctrl+A, Ctrl+T), photographed while it runs: on eight
# cores or more it is done within a second.
start "$HOME/big"
click 290 391 0.3
xdotool key ctrl+a sleep 0.3 key ctrl+t
sleep 0.4
grab "$main" busy.png
xdotool key Escape
sleep 1
stop


# The help window: F1, a search for "trash"; then the page of keys.
start "$HOME/releases"
click 600 300 0.5                   # into the window, so that F1 reaches it
xdotool key F1
help=$(window "Quarrow Help")
xdotool windowmove --sync "$help" 12 20
sleep 1
xdotool type --delay 60 "trash"
sleep 1
grab "$help" help-window.png
xdotool key ctrl+a BackSpace
sleep 0.5
xdotool mousemove --window "$help" 80 108 click 1     # "Keyboard shortcuts"
sleep 1
grab "$help" help-keys.png
stop
