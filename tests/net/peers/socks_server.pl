#!/usr/bin/perl
# A SOCKS 4, 4A and 5 server on 127.0.0.1 for the socket tests, built on IO::Socket::Socks.
#   socks_server.pl PORTS_FILE [USER PASSWORD]
# It listens on a port of the system's choice and writes "port <number>" to PORTS_FILE once it
# does. With a user and password, version 5 clients must authenticate with them. Names are handed
# on unresolved (SocksResolve), which is what version 4A needs. A target that cannot be
# reached is answered with 92 in version 4 and 5 (connection refused) in version 5. Each
# client is served in a child process that relays bytes both ways until either side closes.
use strict;
use warnings;
use IO::Select;
use IO::Socket::INET;
use IO::Socket::Socks qw(:constants $SOCKS_ERROR);

my ($ports_file, $user, $password) = @ARGV;
$SIG{CHLD} = 'IGNORE';

my %options = (
    ProxyAddr    => '127.0.0.1',
    ProxyPort    => 0,
    Listen       => 10,
    ReuseAddr    => 1,
    SocksVersion => [4, 5],
    SocksResolve => 1,
);
if (defined $user) {
    $options{RequireAuth} = 1;
    $options{UserAuth} = sub { return $_[0] eq $user && $_[1] eq $password; };
}
my $server = IO::Socket::Socks->new(%options) or die "socks server: $SOCKS_ERROR\n";
# Whole or not at all: whoever sees the file sees the port.
open(my $ports, '>', "$ports_file.new") or die "socks server: $ports_file.new: $!\n";
print $ports 'port ', $server->sockport, "\n";
close $ports or die "socks server: $ports_file.new: $!\n";
rename "$ports_file.new", $ports_file or die "socks server: $ports_file: $!\n";

while (1) {
    my $client = $server->accept() or next;
    my $pid = fork();
    next if !defined $pid;
    if ($pid) { close $client; next; }
    serve($client);
    exit 0;
}

sub serve {
    my ($client) = @_;
    my $command = $client->command() or return;
    my ($cmd, $host, $target_port) = @$command;
    my $v4 = $client->version == 4;
    return unless $cmd == CMD_CONNECT;
    # Only the machine itself is ever a target. "socks-only.test" is known here and in no
    # hosts file of the tests: a client reaches it only by handing the name over unresolved.
    my %local = map { $_ => 1 } qw(127.0.0.1 localhost quorvel-peer.test socks-only.test);
    my $target = $local{$host}
        ? IO::Socket::INET->new(PeerAddr => '127.0.0.1', PeerPort => $target_port, Timeout => 5)
        : undef;
    if (!$target) {
        $client->command_reply($v4 ? REQUEST_REJECTED_IDENTD : REPLY_CONN_REFUSED, $host, $target_port);
        return;
    }
    $client->command_reply($v4 ? REQUEST_GRANTED : REPLY_SUCCESS, $target->sockhost, $target->sockport);
    my $select = IO::Select->new($client, $target);
    while (1) {
        for my $from ($select->can_read(600)) {
            my $to = $from == $client ? $target : $client;
            my $got = sysread($from, my $buffer, 65536);
            return if !$got;
            my $offset = 0;
            while ($offset < $got) {
                my $sent = syswrite($to, $buffer, $got - $offset, $offset);
                return if !$sent;
                $offset += $sent;
            }
        }
    }
}
