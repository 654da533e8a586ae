# Sourced by the benchmarks that run a paused Calmora (kill_store.sh, pause_writes.sh), after
# tests/e2e/lib/session.sh has started the private desktop. Puts a copy of build/calmora in
# $E2E_TMP/bin beside a stand-in for its window server that asks for a pause the way the main
# window's "Pause All" does (tests/e2e/lib/pausing_window_server.py), and prepares a store whose
# one break is an hour away. Sets bin (the folder of the copy) and store (the store file).
bin=$E2E_TMP/bin
mkdir -p "$bin"
cp "$E2E_BUILD/calmora" "$bin/calmora"
cp "$E2E_ROOT/tests/e2e/lib/pausing_window_server.py" "$bin/calmora-ui"
store=$(e2e_store_file)
mkdir -p "$(dirname "$store")"
python3 "$E2E_ROOT/tests/e2e/lib/prepare_store.py" "$store" 3600 '{"displayTarget": "primary"}'
