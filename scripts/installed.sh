# shellcheck shell=bash
# What of an installation laid out by scripts/run.sh still runs. Sourced.
#
# A client hands over to the next one through other programs of the
# installation: 切换帐号 starts the launcher, which starts the new client; the
# forced-offline notice starts the client again; a crash starts the report
# tool, which may start the client again. Every such start returns only once
# the new program runs, so at each moment some program of the installation
# runs until the last one has ended: watching for the client alone would end
# the run in the moment between two of them (and take the display away from
# the client that comes next).

# installed_running DIR: true while a process runs a program lying in DIR
# (a physical path, as /proc shows programs).
#
# One listing of /proc is not enough: a program listed there may hand over
# and end before it is looked at, while the program it started came after
# the listing. So the look goes on over every process that appears while it
# runs, until a listing shows none it has not seen: a program of the
# installation alive then was seen, and was alive when it was looked at.
# Each further listing follows one more handover; on a machine that starts
# processes all the time listings may never run dry, so ten are the most.
#
# The whole look is one process: Perl reads the listings and the links
# itself (passing over its own). A process started for each process listed
# made one look take up to a minute on a busy machine, and the run outlived
# its last program by as much.
installed_running() {
  perl -e '
    my $dir = $ARGV[0] =~ s{/+$}{}r;
    my %seen;
    for my $pass (1 .. 10) {
      opendir(my $proc, "/proc") or exit 2;
      my @fresh = grep { /^[0-9]+$/ && !$seen{$_}++ } readdir $proc;
      closedir $proc;
      exit 1 unless @fresh;
      for my $pid (@fresh) {
        next if $pid == $$;
        my $target = readlink "/proc/$pid/exe";
        exit 0 if defined $target && index($target, "$dir/") == 0;
      }
    }
    exit 1;
  ' -- "$1"
}

# wait_for_installed DIR: returns once no program of DIR runs.
wait_for_installed() {
  while installed_running "$1"; do sleep 0.5; done
}
