// Starts a program that cannot read its own /proc/self/exe, as where /proc is not mounted: every
// readlink call fails with EACCES. The loader is given the program's folder (LD_ORIGIN_PATH), so
// that $ORIGIN run paths still resolve and only the program's own look at its folder fails.
//   fb_without_exe_link PROGRAM [ARGUMENT...]
// Exit code 77 (and a line saying so) where the system cannot deny the call to a process.

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr int kCannot = 77;

#if defined(__x86_64__) || defined(__aarch64__)
#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
constexpr unsigned kReadlink = __NR_readlink;
#else
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
constexpr unsigned kReadlink = __NR_readlinkat;  // the only one there
#endif

bool DenyReadlink() {
  sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kReadlink, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_readlinkat, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
#else
bool DenyReadlink() { return false; }
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: fb_without_exe_link PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::absolute(argv[1], ec);
  if (ec || ::setenv("LD_ORIGIN_PATH", program.parent_path().c_str(), 1) != 0) return 2;
  if (!DenyReadlink()) {
    std::fputs("fb_without_exe_link: this system cannot deny readlink to a process\n", stderr);
    return kCannot;
  }
  ::execv(program.c_str(), argv + 1);
  std::perror(program.c_str());
  return 127;
}
