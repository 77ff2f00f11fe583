#!/usr/bin/env bash
# The rule for commit subjects, in one place: a subject (the first paragraph of the message, its
# lines joined by spaces, as `git log --format=%s` shows it) is not empty and is at most 72
# characters long.
#
#   tools/commit_subjects.sh message FILE   checks a message about to be committed (the
#                                           commit-msg hook, tools/git-hooks/commit-msg)
#   tools/commit_subjects.sh history        checks every commit from the one that brought the rule
#                                           in to HEAD (CI, .ci/run)
#   tools/commit_subjects.sh install-hook   installs the commit-msg hook into this checkout (make)
set -euo pipefail
# Characters, not bytes, are counted: a subject may hold letters outside ASCII.
export LC_ALL=C.UTF-8

readonly limit=72
# The rule holds from this commit on; the commits before it were made without it.
readonly first_commit=58bc9bd7e68aed2eaa43c72f084a671b78725abe
readonly first_subject="Folders by layer: each host library in host/, voyage/ and the play loop"

# Prints why the subject breaks the rule and fails, or does nothing.
refuse_subject() {
    local subject=$1 where=$2
    if [ -z "$subject" ]; then
        echo "$where: the commit subject is empty" >&2
        return 1
    fi
    if [ "${#subject}" -gt "$limit" ]; then
        echo "$where: the commit subject is ${#subject} characters long, at most $limit are allowed:" >&2
        echo "  $subject" >&2
        echo "  ${subject:0:limit}<- here" >&2
        return 1
    fi
}

# The subject of a message as git will store it: everything from the scissors line of
# `git commit -v` on is left out, and the comment lines are when anything else is left (a
# `git commit -m '#12 ...'` keeps its lines as they are); leading blank lines are skipped, and the
# lines of the first paragraph are joined by spaces, without their trailing blanks.
message_subject() {
    local file=$1 comment
    comment=$(git config core.commentChar 2>/dev/null || true)
    [ -n "$comment" ] && [ "$comment" != auto ] || comment='#'
    awk -v comment="${comment:0:1}" '
        index($0, comment " ------------------------ >8 ------------------------") == 1 { exit }
        { lines[++n] = $0; if (index($0, comment) != 1 && $0 !~ /^[ \t]*$/) kept++ }
        END {
            subject = ""
            for (i = 1; i <= n; i++) {
                line = lines[i]
                if (kept && index(line, comment) == 1) continue
                sub(/[ \t\r]+$/, "", line)
                if (line == "") { if (subject != "") break; continue }
                subject = subject == "" ? line : subject " " line
            }
            print subject
        }' "$file"
}

check_message() {
    local file=$1 subject
    subject=$(message_subject "$file")
    if ! refuse_subject "$subject" "commit-msg"; then
        echo "The message is kept in $file (git commit -e -F $file to edit it)." >&2
        return 1
    fi
}

check_history() {
    local first
    cd "$(dirname "$0")/.."
    if git rev-parse -q --verify "$first_commit^{commit}" >/dev/null; then
        first=$first_commit
    else
        # A history written anew keeps the commit's subject, if not its hash.
        first=$(git log --format='%H %s' HEAD | awk -v s="$first_subject" 'substr($0, 42) == s { h = $1 } END { print h }')
    fi
    if [ -z "$first" ]; then
        if [ "$(git rev-parse --is-shallow-repository)" = true ]; then
            echo "commit subjects: this clone is shallow and does not reach ${first_commit:0:7}" \
                 "(\"$first_subject\"), the first commit whose subject is checked: clone the whole" \
                 "history, or run git fetch --unshallow" >&2
        else
            echo "commit subjects: HEAD's history holds no commit \"$first_subject\" (${first_commit:0:7})," \
                 "from which subjects are checked" >&2
        fi
        return 1
    fi
    # That commit and all that came after it: HEAD's commits that its parent does not reach. The
    # parent itself is not needed, so a shallow clone that reaches the commit is checked whole.
    local failed=0 count=0 hash subject
    while IFS=' ' read -r hash subject; do
        count=$((count + 1))
        refuse_subject "$subject" "commit ${hash:0:12}" || failed=1
    done < <(git log --format='%H %s' "$first" -1; git log --format='%H %s' "$first..HEAD")
    if [ "$failed" = 0 ]; then
        echo "commit subjects: the $count commits from ${first:0:7} to HEAD keep to $limit characters"
    fi
    return "$failed"
}

# Into the hooks of the git checkout this tree is (never a repository around an unpacked
# tarball), as a copy that runs the committed hook of whichever worktree commits. A hook of the
# developer's own, or hooks kept elsewhere (core.hooksPath), are left alone.
install_hook() {
    local root top hooks
    root=$(cd "$(dirname "$0")/.." && pwd -P)
    command -v git >/dev/null 2>&1 || return 0
    top=$(git -C "$root" rev-parse --show-toplevel 2>/dev/null) || return 0
    [ "$top" -ef "$root" ] || return 0
    local own_path
    own_path=$(git -C "$root" config core.hooksPath || true)
    if [ -n "$own_path" ]; then
        # Git runs hooks at the top of the working tree: a relative path is read from there.
        (cd "$root" && grep -qs 'tools/commit_subjects.sh' "${own_path/#\~/$HOME}/commit-msg") ||
            echo "Note: hooks are kept in $own_path (core.hooksPath): copy tools/git-hooks/commit-msg" \
                 "there to have the commit subjects checked when you commit." >&2
        return 0
    fi
    hooks=$(git -C "$root" rev-parse --path-format=absolute --git-path hooks)
    local source=$root/tools/git-hooks/commit-msg target=$hooks/commit-msg
    cmp -s "$source" "$target" && return 0
    if [ -e "$target" ] && ! grep -q 'tools/commit_subjects.sh' "$target"; then
        echo "Note: $target is a hook of your own, so the commit subjects are not checked" \
             "when you commit (tools/git-hooks/commit-msg does that)." >&2
        return 0
    fi
    mkdir -p "$hooks"
    cp "$source" "$target.new"
    chmod +x "$target.new"
    mv "$target.new" "$target"
    echo "Installed the commit-msg hook (subjects of at most $limit characters) in $target"
}

case "${1:-}" in
    message)
        [ $# -eq 2 ] || { echo "usage: $0 message FILE" >&2; exit 2; }
        check_message "$2"
        ;;
    history) check_history ;;
    install-hook) install_hook ;;
    *)
        echo "usage: $0 message FILE | history | install-hook" >&2
        exit 2
        ;;
esac
