/* The built-in document image, as read-only data in a section of its own:
   mkissue pack writes another issue over it, and strip keeps it.  On a page
   of its own, so that the memory image can map it from the program file. */
        .section .magissue,"a",@progbits
        .balign 4096
        .globl  BuiltinIssueImage
        .globl  BuiltinIssueImageEnd
BuiltinIssueImage:
        .incbin ISSUE_IMAGE_PATH
BuiltinIssueImageEnd:
        .section .note.GNU-stack,"",@progbits
