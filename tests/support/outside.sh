# Helpers the script tests share outside the X session: the tools a test needs, where its
# screenshots go, a folder of its own holding a copy of the program, and the X server.

require() { # tool...: skips the test when one is missing
  local tool
  for tool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/deps.sh installs it)"; exit 77; }
  done
}

shots_folder() { # program [subfolder]: prints the folder, made and emptied of old screenshots
  local folder=${KORVI_SHOTS:-$(dirname "$1")/../e2e-shots}${2:+/$2}
  mkdir -p "$folder" && folder=$(cd "$folder" && pwd) && rm -f "$folder"/*.png && echo "$folder"
}

program_folder() { # program source layout: prints a new folder with the program, the shipped
  # phrases and pset.txt holding layout (printf escapes allowed)
  local folder
  folder=$(mktemp -d) || return 1
  cp "$1" "$folder/veltrin-korvi" && cp "$2/resources/settei.txt" "$folder/" && printf "$3" >"$folder/pset.txt" \
    && echo "$folder"
}

own_folders() { # folder: the editor's data folders made there and exported, as tests/support/own-folders.sh
  # does for a whole test: neither an installed copy of the editor (through XDG_DATA_DIRS) nor the
  # files of whoever runs the test change what it sees. KORVI_SYSTEM_DATA_DIRS keeps the system's
  # data folders for services that need them (a session bus, a window manager's themes).
  export KORVI_SYSTEM_DATA_DIRS=${KORVI_SYSTEM_DATA_DIRS:-${XDG_DATA_DIRS:-/usr/local/share:/usr/share}}
  mkdir -p "$1/config" "$1/data" "$1/runtime" "$1/data-dirs" && chmod 700 "$1/runtime" || return 1
  export XDG_CONFIG_HOME="$1/config" XDG_DATA_HOME="$1/data" XDG_RUNTIME_DIR="$1/runtime" XDG_DATA_DIRS="$1/data-dirs"
}

x_server_number() { # prints where to start looking for a free display: tests run side by side,
  # and xvfb-run -a started from the same number by two of them at once can hand both the same one
  echo $((100 + RANDOM % 800))
}

run_in_x() { # command...: runs it in an X server of its own, on the xcb platform, no desktop theme
  # The program starts and ends several times in one session: -noreset keeps the server from
  # resetting when the last client goes, which would refuse a client that connects just then.
  env -u XDG_CURRENT_DESKTOP -u QT_QPA_PLATFORMTHEME QT_QPA_PLATFORM=xcb \
    xvfb-run -a -n "$(x_server_number)" -s "-screen 0 1280x1024x24 -noreset" "$@"
}

lsan_options_in() { # folder: prints LSAN_OPTIONS with its suppressions file copied into folder,
  # for a user who may not reach the source tree
  local options=${LSAN_OPTIONS:-}
  if [[ "$options" =~ suppressions=([^:]+) ]] && [ -f "${BASH_REMATCH[1]}" ]; then
    cp "${BASH_REMATCH[1]}" "$1/lsan.supp" && chmod 644 "$1/lsan.supp"
    options=${options/${BASH_REMATCH[1]}/$1/lsan.supp}
  fi
  echo "$options"
}
